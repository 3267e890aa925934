#include "launch_code.h"

namespace {

// A decimal digit of the code; 0 to 9, or -1 for anything else. Only ASCII digits
// count: other scripts' digits are no launch code.
int digitAt(const QString &code, qsizetype index)
{
    if (index >= code.size())
        return -1;
    const QChar c = code.at(index);
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1;
}

} // namespace

std::optional<int> LaunchCode::typeOf(const QString &code)
{
    const int type = digitAt(code, 0);
    if (type < 0)
        return std::nullopt;
    return type;
}

std::optional<LaunchCode> LaunchCode::parse(const QString &code)
{
    int digits[4];
    for (int i = 0; i < 4; ++i) {
        digits[i] = digitAt(code, i);
        if (digits[i] < 0)
            return std::nullopt;
    }
    LaunchCode result;
    result.typeId = digits[0];
    result.attachOriginal = digits[1] == 1;
    result.sendHtml = digits[2] == 1;
    result.cleanHtml = digits[3] == 1;
    return result;
}

QString skivaraCaption(int typeId)
{
    QString name;
    switch (typeId) {
    case LaunchCode::Email:
        name = QStringLiteral("电子邮件");
        break;
    case LaunchCode::Documents:
        name = QStringLiteral("文档中心");
        break;
    case LaunchCode::DirectLogin:
        name = QStringLiteral("直登OA");
        break;
    default: // the bulletin type has no name of its own, like unknown types
        break;
    }
    return QStringLiteral("Tandora\u2014") + name;
}

QString skivaraPageSection(int typeId)
{
    switch (typeId) {
    case LaunchCode::Bulletin:
        return QStringLiteral("bulletin");
    case LaunchCode::Email:
        return QStringLiteral("email");
    case LaunchCode::Documents:
        return QStringLiteral("documents");
    default:
        return {};
    }
}
