#pragma once

#include <QString>

#include <optional>

// What the link tool's first argument decides: the word on its button and in its
// caption, the section of sysclient.ini that names the record page, and the kind of
// record the server makes.
namespace QuilletMode {

inline constexpr int Bulletin = 2;
inline constexpr int Mail = 3;

// The mode as a decimal integer; nullopt when the text is not one.
std::optional<int> read(const QString &argument);

// "电子公告" for a bulletin, "电子邮件" for a mail, empty for any other mode.
QString word(int mode);
// "bulletin", "email" or empty.
QByteArray section(int mode);
// The type number sent with the upload: mode + 2 (4 bulletin, 5 mail).
int typeId(int mode);

// "Pellaro(" + word + ")-" + document: the window's caption and, with the window
// class, its identity for the agent's reply and for a second start.
QString caption(int mode, const QString &document);

// Only Word (.doc) and Excel (.xls) documents, by their extension upper-cased, are
// converted to HTML; any other file can only be sent as an attachment.
bool isConvertible(const QString &document);

// Key "path" of the mode's section of sysclient.ini in the agent's directory
// (agentPath ends with "/"); empty when there is none. A bulletin page that names
// the display page "InfoShowbody" has its first occurrence turned into the form
// "PutInfo", where a new bulletin is edited.
QString targetPage(int mode, const QString &agentPath);

} // namespace QuilletMode
