#include "function_list.h"

#include "ansi_text.h"
#include "ini_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFunctionList, "pellaro.functionlist")

namespace {

const QByteArray kSlotSection = QByteArrayLiteral("mivomin");
const QByteArray kMenuSection = QByteArrayLiteral("menu");
constexpr qint32 kFlagUnset = 2;

QByteArray slotKey(int n)
{
    return "fun" + QByteArray::number(n);
}

qint16 readMenuFlag(IniFile &ini, const QByteArray &key)
{
    const qint32 value = ini.readInteger(kMenuSection, key, kFlagUnset);
    if (value == kFlagUnset) {
        ini.writeInteger(kMenuSection, key, 0);
        return 0;
    }
    return qint16(value);
}

} // namespace

const FunctionEntry *FunctionList::slot(int n) const
{
    return n >= 1 && n <= kFunctionSlots ? &entries[std::size_t(n - 1)] : nullptr;
}

FunctionEntry *FunctionList::slot(int n)
{
    return n >= 1 && n <= kFunctionSlots ? &entries[std::size_t(n - 1)] : nullptr;
}

bool LoadFunctionList(const QString &listFile, FunctionList &list)
{
    IniFile ini(listFile);
    const bool existed = ini.existed();
    list = FunctionList();
    list.FunToHTML = readMenuFlag(ini, "FunToHTML");
    list.FunSch = readMenuFlag(ini, "FunSch");
    list.FunDefine = readMenuFlag(ini, "FunDefine");
    list.CurVer = ini.readText(kSlotSection, "CurVer");

    for (int n = 1; n <= kFunctionSlots; ++n) {
        FunctionEntry &entry = *list.slot(n);
        // The section is looked up by the bytes the file holds, not by their Unicode form.
        const QByteArray section = ini.readString(kSlotSection, slotKey(n));
        if (section.isEmpty())
            continue;
        entry.Section = Ansi::toUnicode(section);
        entry.Caption = ini.readText(section, "caption");
        entry.Path = ini.readText(section, "path");
        entry.Position = ini.readInteger(section, "position", 0);
        entry.UsedNum = ini.readInteger(section, "UsedNum", 0);
        entry.Valid = ini.readInteger(section, "valid", 0);
    }

    if (ini.isModified() && !ini.save())
        qCWarning(lcFunctionList) << "cannot write the menu flags to" << listFile;
    if (!existed)
        qCDebug(lcFunctionList) << "no function list" << listFile;
    return existed;
}

bool SaveFunctionCustomization(const QString &listFile, const FunctionList &list)
{
    IniFile ini(listFile);
    for (int n = 1; n <= kFunctionSlots; ++n) {
        const FunctionEntry &entry = *list.slot(n);
        ini.writeText(kSlotSection, slotKey(n), entry.Section);
        if (!entry.inUse())
            continue;
        const QByteArray section = Ansi::fromUnicode(entry.Section);
        ini.writeInteger(section, "valid", entry.Valid);
        ini.writeText(section, "caption", entry.Caption);
        ini.writeInteger(section, "position", entry.Position);
    }
    return ini.save();
}
