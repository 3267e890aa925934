// The function list on any file: it loads, and a customization save is stable:
// loading and saving again gives the same table and the same bytes, so the
// file never grows save after save.
#include "ansi_text.h"
#include "function_list.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

bool sameTable(const FunctionList &a, const FunctionList &b)
{
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        const FunctionEntry &x = *a.slot(n);
        const FunctionEntry &y = *b.slot(n);
        if (x.section != y.section || x.caption != y.caption || x.path != y.path
            || x.position != y.position || x.useCount != y.useCount || x.valid != y.valid)
            return false;
    }
    return a.docToHtmlItem == b.docToHtmlItem && a.scheduleItem == b.scheduleItem && a.customizeItem == b.customizeItem
           && a.currentVersion == b.currentVersion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::scratchPath(QStringLiteral("sysclient.ini"));
    const QByteArray content = Fuzz::bytes(data, size);
    Fuzz::writeFile(path, content);

    FunctionList first;
    FUZZ_CHECK(loadFunctionList(path, first));
    if (!saveFunctionCustomization(path, first))
        return 0; // a UTF-16 file the code page cannot hold stays as it was

    FunctionList second;
    FUZZ_CHECK(loadFunctionList(path, second)); // may now write the menu flags the first could not
    const QByteArray saved = Fuzz::readFile(path);
    FUZZ_CHECK(saveFunctionCustomization(path, second));
    FUZZ_CHECK(Fuzz::readFile(path) == saved);
    FunctionList third;
    FUZZ_CHECK(loadFunctionList(path, third));
    FUZZ_CHECK(sameTable(second, third));
    // A file of GBK text loses nothing on the first save either. (The table holds
    // Unicode: bytes that are no GBK cannot come back as they were.)
    if (Ansi::fromUnicode(Ansi::toUnicode(content)) == content && !content.startsWith('\xFF')
        && !content.startsWith('\xFE') && !content.startsWith('\xEF'))
        FUZZ_CHECK(sameTable(first, second));
    return 0;
}
