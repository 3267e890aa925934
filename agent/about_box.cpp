/*
 * Builds a fixed-size About dialog with text labels, a clickable product-page link, a version line
 * and an OK button, and shows it modally near the bottom right of the primary screen. showAboutBox
 * reads the product page address from sysfile.ini in the agent's directory and passes it in as the
 * link's text. openProductPage later hands that same text to the shell, so the link opens exactly
 * what it shows.
 */
#include "about_box.h"

#include "agent_host.h"
#include "exception_handler.h"
#include "link_label.h"
#include "maker_addresses.h"
#include "shell_services.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

AboutBox::AboutBox(const QString& productPage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    setFixedSize(ClientWidth, ClientHeight);

    introGroup = new QGroupBox(QStringLiteral("Pellaro——让协同远处不在"), this);
    introGroup->setGeometry(8, 6, 399, 146);
    const auto text = [this](const char* name, const QString& t, int y, int height) {
        auto* l = new QLabel(t, introGroup);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setGeometry(10, y, 380, height);
        return l;
    };
    introLabel = text("introLabel", QStringLiteral("　　Pellaro随时获知用户的系统消息、随时提供进入系统各个模块的窗口，为用户提供最佳的用户体验！"), 20, 36);
    moduleLabel = text("moduleLabel", QStringLiteral("    Pellaro是OrbelinVx一个重要的应用模块，可以大幅提高整个系统的应用便捷性、易用性。"), 60, 36);
    upgradeNoticeLabel = text("upgradeNoticeLabel", QStringLiteral("     系统升级最新公告："), 104, 20);
    // Without wrapping, adjustSize fits the label to its one line, and the link's position below
    // depends on that width.
    upgradeNoticeLabel->setWordWrap(false);
    upgradeNoticeLabel->adjustSize();
    productPageLink = new LinkLabel(productPage, introGroup);
    productPageLink->setObjectName(QStringLiteral("productPageLink"));
    // The link fills the rest of the row: a label 120 wide puts it at 10 + 120 + 4 = 134 with
    // width 380 - 120 - 4 = 256, so it ends at 390 like the labels above.
    productPageLink->setGeometry(10 + upgradeNoticeLabel->width() + 4, 104, 380 - upgradeNoticeLabel->width() - 4, 20);
    connect(productPageLink, &LinkLabel::clicked, this, [this] { guardedCall([this] { openProductPage(); }); });

    versionLabel = new QLabel(QStringLiteral("当前版本：V3.1"), this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setGeometry(16, 162, 200, 21);

    okButton = new QPushButton(QStringLiteral("确定[&O]"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(ClientWidth - 8 - 75, 160, 75, 25);
    okButton->setDefault(true);
    // Default and cancel button alike: Enter and Escape both close the box.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::openProductPage()
{
    Shell::open(productPageLink->text());
}

void showAboutBox(AgentHost& host)
{
    AboutBox box(readMakerAddresses(host.agentDirectory() + QStringLiteral("sysfile.ini")).productPage,
                   host.hostWindow());
    // With no primary screen the box keeps Qt's placement. Otherwise a 1920×1080 screen puts it at
    // (1920 - 415 - 10, 1080 - 195 - 30) = (1495, 855), 10 px from the right and 30 from the
    // bottom.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        box.move(s.width() - box.width() - 10, s.height() - box.height() - 30);
    }
    box.exec();
}
