#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

// An INI file read and written the way the Windows profile-string functions do
// it, so that files exchanged with the server and with older installations keep
// their meaning:
//  - section and key names match without regard to case (letters A to Z);
//  - the first of two sections or keys of the same name is the one that counts;
//  - a text value is at most 2047 bytes long (the 2048-byte buffer of the
//    profile functions with its terminating zero); blanks around it and one
//    pair of enclosing quotes are dropped;
//  - an integer is decimal text or hexadecimal after "0x"/"0X"; anything else
//    reads as the caller's default;
//  - writing a key replaces its value in place, creates the key or the section
//    when missing and leaves every other line byte for byte as it was; a key
//    written with an empty value stays as "key=".
// Texts are GBK bytes. The file is read once, when the object is made; writes
// change the copy in memory, and save() puts it on disk in one step (a
// temporary file beside it, renamed over it), so a crash never leaves half a
// file. A file that starts with a UTF-16 byte-order mark is read and written
// back in UTF-16; a UTF-8 mark is kept and skipped. Such a file is not written
// at all while a line that was not replaced holds characters GBK has no form
// for: they would come back as "?".
class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    // Whether the file could be read when the object was made.
    bool existed() const { return m_existed; }

    bool hasSection(const QByteArray &section) const;
    bool hasKey(const QByteArray &section, const QByteArray &key) const;

    QByteArray readString(const QByteArray &section, const QByteArray &key,
                          const QByteArray &defaultValue = {}) const;
    // readString, converted from GBK.
    QString readText(const QByteArray &section, const QByteArray &key,
                     const QString &defaultValue = {}) const;
    qint32 readInteger(const QByteArray &section, const QByteArray &key,
                       qint32 defaultValue) const;

    // A value is cut at its first line break or zero byte: a line of the file
    // holds one value, and no value may start a section or key of its own.
    void writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    void writeText(const QByteArray &section, const QByteArray &key, const QString &value);
    void writeInteger(const QByteArray &section, const QByteArray &key, qint32 value);

    bool isModified() const { return m_modified; }

    // Writes the file through a temporary file that is renamed over it. With
    // permissions given, the file gets exactly these (before it appears under
    // its name); otherwise an existing file keeps its own and a new one gets
    // the usual ones. Returns false, with errorString(), when it cannot, and
    // refuses to replace a file that exists but could not be read or could not
    // be written back unchanged outside the keys written.
    bool save(QFileDevice::Permissions permissions = {});
    QString errorString() const { return m_error; }

    // Removes what saves of the file at path that were cut short (a crash, a
    // kill, a power loss) left beside it: the temporary copies named after it
    // with a dot and six letters ("sysfile.ini.AbqxYz"), nothing else. For
    // the program that alone writes the file, at its start. Returns how many
    // it removed.
    static int removeLeftoverSaves(const QString &path);

    // An integer value as readInteger takes it: decimal with an optional sign,
    // or "0x"/"0X" and up to 32 bits of hexadecimal digits. *ok is false for
    // any other text.
    static qint32 parseInteger(const QByteArray &text, bool *ok);

private:
    enum class LineKind { Other, Section, Key };
    struct Line
    {
        QByteArray text; // without its line end
        QByteArray end;  // "\r\n", "\n", "\r" or empty for a last line without one
        LineKind kind = LineKind::Other;
        QByteArray name; // section or key name, as written
        qsizetype valueStart = 0;
        bool lossy = false; // read from UTF-16 with characters GBK cannot hold
    };
    enum class Encoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

    void parse(const QByteArray &bytes);
    void splitLines(const QByteArray &bytes);
    void markLossyLines(QStringView text);
    static Line makeLine(QByteArray text, QByteArray end);
    qsizetype findSection(const QByteArray &section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QByteArray &key) const;
    QByteArray lineEnd() const;
    QByteArray serialize() const;

    QString m_path;
    QList<Line> m_lines;
    Encoding m_encoding = Encoding::Ansi;
    bool m_existed = false;
    bool m_unreadable = false;
    bool m_undecodable = false; // UTF-16 that cannot be read whole
    bool m_modified = false;
    QString m_error;
};
