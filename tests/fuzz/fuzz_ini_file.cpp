// The INI reader and writer on any file: reading never fails, a file saved
// without changes comes back byte for byte, and a value written into a section
// of any name reads back and is not written again (which made files grow).
#include "ansi_text.h"
#include "fuzz_support.h"
#include "ini_file.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

// The names callers write come from values of the file itself: no line breaks,
// no zero bytes, no blanks around them.
QByteArray asName(QByteArray name)
{
    name.replace('\r', ' ').replace('\n', ' ').replace('\0', ' ');
    return name.trimmed().left(2047);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> input = Fuzz::parts(Fuzz::bytes(data, size), 4);
    const QByteArray &content = input[0];
    const bool utf16 = content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF");
    // A UTF-16 file holds text: its names are what GBK makes of text.
    const auto text = [utf16](const QByteArray &bytes) {
        return utf16 ? Ansi::fromUnicode(Ansi::toUnicode(bytes)) : bytes;
    };
    const QByteArray section = asName(text(input[1]));
    const QByteArray key = asName(text(input[2])).replace('=', '-');
    const QByteArray value = text(input[3]);
    const QString path = Fuzz::scratchPath(QStringLiteral("fuzz.ini"));

    Fuzz::writeFile(path, content);
    {
        IniFile ini(path);
        FUZZ_CHECK(ini.existed());
        ini.readString(section, key);
        ini.readInteger(section, key, 0);
        ini.readText(section, key);
        // Saved as it was read: the same bytes, or (UTF-16 the code page cannot
        // hold) no save at all.
        const bool saved = ini.save();
        FUZZ_CHECK(Fuzz::readFile(path) == content);
        FUZZ_CHECK(saved || utf16);
        if (!saved)
            return 0;
    }
    if (key.isEmpty() || key.startsWith('[') || key.startsWith(';'))
        return 0; // no key of that name can be in a file

    IniFile ini(path);
    ini.writeString(section, key, value);
    FUZZ_CHECK(ini.save());
    const QByteArray written = Fuzz::readFile(path);
    IniFile again(path);
    FUZZ_CHECK(again.hasKey(section, key));
    if (!utf16) {
        // The value reads as it would alone in a file (UTF-16 files hold it as text).
        const QString alone = Fuzz::scratchPath(QStringLiteral("alone.ini"));
        Fuzz::writeFile(alone, "[s]\r\nk=" + value);
        FUZZ_CHECK(again.readString(section, key) == IniFile(alone).readString("s", "k"));
    }
    // Written again, nothing changes: the file does not grow save after save.
    again.writeString(section, key, value);
    FUZZ_CHECK(!again.isModified());
    FUZZ_CHECK(again.save());
    FUZZ_CHECK(Fuzz::readFile(path) == written);
    return 0;
}
