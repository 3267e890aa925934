/*
 * Reads and writes the function list through IniFile. Loading resets the list, reads three menu
 * flags, the current version and the fun1 to fun25 keys, then reads the keys of each named slot's
 * section. Reading a flag can write a default back, so loading may also save the file. The
 * customization save writes only the slot keys, plus three keys for each slot in use.
 */
#include "function_list.h"

#include "ansi_text.h"
#include "ini_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFunctionList, "pellaro.functionlist")

namespace {

const QByteArray SlotSection = QByteArrayLiteral("mivomin");
const QByteArray MenuSection = QByteArrayLiteral("menu");
// A missing key and a stored 2 both read as this default, so the two cases look alike.
constexpr qint32 FlagUnset = 2;

QByteArray slotKey(int n)
{
    return "fun" + QByteArray::number(n);
}

qint16 readMenuFlag(IniFile &ini, const QByteArray &key)
{
    const qint32 value = ini.readInteger(MenuSection, key, FlagUnset);
    if (value == FlagUnset) {
        ini.writeInteger(MenuSection, key, 0);
        return 0;
    }
    return qint16(value);
}

} // namespace

const FunctionEntry *FunctionList::slot(int n) const
{
    return n >= 1 && n <= FunctionSlotCount ? &entries[std::size_t(n - 1)] : nullptr;
}

FunctionEntry *FunctionList::slot(int n)
{
    return n >= 1 && n <= FunctionSlotCount ? &entries[std::size_t(n - 1)] : nullptr;
}

bool loadFunctionList(const QString &listFile, FunctionList &list)
{
    IniFile ini(listFile);
    const bool existed = ini.existed();
    // The list is reset first, so a slot whose fun<n> key is empty keeps every field at its
    // default.
    list = FunctionList();
    list.docToHtmlItem = readMenuFlag(ini, "FunToHTML");
    list.scheduleItem = readMenuFlag(ini, "FunSch");
    list.customizeItem = readMenuFlag(ini, "FunDefine");
    list.currentVersion = ini.readText(SlotSection, "CurVer");

    for (int n = 1; n <= FunctionSlotCount; ++n) {
        FunctionEntry &entry = *list.slot(n);
        // The section is looked up by the bytes the file holds, not by their Unicode form.
        const QByteArray section = ini.readString(SlotSection, slotKey(n));
        if (section.isEmpty())
            continue;
        entry.section = Ansi::toUnicode(section);
        entry.caption = ini.readText(section, "caption");
        entry.path = ini.readText(section, "path");
        entry.position = ini.readInteger(section, "position", 0);
        entry.useCount = ini.readInteger(section, "UsedNum", 0);
        entry.valid = ini.readInteger(section, "valid", 0);
    }

    // If the file was missing, every flag reads as unset and gets a written 0, so a save is
    // attempted for it.
    if (ini.isModified() && !ini.save())
        qCWarning(lcFunctionList) << "cannot write the menu flags to" << listFile;
    if (!existed)
        qCDebug(lcFunctionList) << "no function list" << listFile;
    return existed;
}

bool saveFunctionCustomization(const QString &listFile, const FunctionList &list)
{
    IniFile ini(listFile);
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        const FunctionEntry &entry = *list.slot(n);
        // The key is written for a free slot too, with an empty section name, so a slot freed in
        // the list is also freed in the file.
        ini.writeText(SlotSection, slotKey(n), entry.section);
        if (!entry.inUse())
            continue;
        const QByteArray section = Ansi::fromUnicode(entry.section);
        ini.writeInteger(section, "valid", entry.valid);
        ini.writeText(section, "caption", entry.caption);
        ini.writeInteger(section, "position", entry.position);
    }
    return ini.save();
}
