#pragma once
// One transfer number of the list reply "0204".
#include <string>

class CUserTransferNum {
public:
    std::string m_strNumber;
};
