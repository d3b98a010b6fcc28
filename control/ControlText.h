#pragma once
// The texts of the control channel: a command line is words separated by spaces; a word
// that must hold a space or a control character writes it escaped ("\s" a space, "\t",
// "\n", "\r", "\xHH", "\\" a backslash), and the server writes request texts in the same
// escapes (without "\s"), so every reply stays one line.
#include <string>
#include <vector>

// The words of a line, split at runs of spaces and tabs.
std::vector<std::string> SplitControlWords(const std::string& line);

// Control characters, DEL and the backslash escaped; everything else as it stands.
std::string EscapeControlText(const std::string& text);

// A reply as one line that reaches a terminal harmless: a control character or DEL that a
// handler left in it is escaped as above. Backslashes stay: the handlers escape the
// texts they echo, and a backslash there begins an escape already.
std::string ControlReplyLine(const std::string& reply);

// The word with its escapes undone; false with error naming the first bad escape.
bool UnescapeControlWord(const std::string& word, std::string& text, std::string& error);
