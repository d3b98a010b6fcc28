#include "control/ControlText.h"

#include <cstdio>

std::vector<std::string> SplitControlWords(const std::string& strLine) {
    std::vector<std::string> vtWords;
    size_t nPos = 0;
    for (;;) {
        const size_t nStart = strLine.find_first_not_of(" \t", nPos);
        if (nStart == std::string::npos) break;
        nPos = strLine.find_first_of(" \t", nStart);
        vtWords.push_back(strLine.substr(nStart, nPos - nStart));
    }
    return vtWords;
}

namespace {

std::string Escaped(const std::string& strText, bool bBackslash) {
    std::string strEscaped;
    for (const char c : strText) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' && bBackslash) {
            strEscaped += "\\\\";
        } else if (c == '\n') {
            strEscaped += "\\n";
        } else if (c == '\r') {
            strEscaped += "\\r";
        } else if (c == '\t') {
            strEscaped += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char sz[5];
            std::snprintf(sz, sizeof sz, "\\x%02x", u);
            strEscaped += sz;
        } else {
            strEscaped += c;
        }
    }
    return strEscaped;
}

}  // namespace

std::string EscapeControlText(const std::string& strText) {
    return Escaped(strText, true);
}

std::string ControlReplyLine(const std::string& strReply) {
    return Escaped(strReply, false);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool UnescapeControlWord(const std::string& strWord, std::string& strText, std::string& strError) {
    std::string strOut;
    for (size_t i = 0; i < strWord.size(); ++i) {
        if (strWord[i] != '\\') {
            strOut += strWord[i];
            continue;
        }
        const char cNext = i + 1 < strWord.size() ? strWord[i + 1] : '\0';
        const char* pszSimple = nullptr;
        switch (cNext) {
            case 's':
                pszSimple = " ";
                break;
            case 't':
                pszSimple = "\t";
                break;
            case 'n':
                pszSimple = "\n";
                break;
            case 'r':
                pszSimple = "\r";
                break;
            case '\\':
                pszSimple = "\\";
                break;
            default:
                break;
        }
        if (pszSimple != nullptr) {
            strOut += pszSimple;
            ++i;
            continue;
        }
        const int nHigh = i + 2 < strWord.size() ? HexDigit(strWord[i + 2]) : -1;
        const int nLow = i + 3 < strWord.size() ? HexDigit(strWord[i + 3]) : -1;
        if (cNext != 'x' || nHigh < 0 || nLow < 0) {
            strError = "bad escape at byte " + std::to_string(i) + " of " +
                       EscapeControlText(strWord) + " (\\s, \\t, \\n, \\r, \\\\ or \\xHH)";
            return false;
        }
        strOut += static_cast<char>(nHigh * 16 + nLow);
        i += 3;
    }
    strText = std::move(strOut);
    return true;
}
