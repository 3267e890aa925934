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

Tfrm_About::Tfrm_About(const QString& productPage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frm_About"));
    setWindowTitle(QStringLiteral("关于..."));
    setFixedSize(ClientWidth, ClientHeight);

    GroupBox1 = new QGroupBox(QStringLiteral("Pellaro——让协同远处不在"), this);
    GroupBox1->setGeometry(8, 6, 399, 146);
    const auto text = [this](const char* name, const QString& t, int y, int height) {
        auto* l = new QLabel(t, GroupBox1);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setGeometry(10, y, 380, height);
        return l;
    };
    Label1 = text("Label1", QStringLiteral("　　Pellaro随时获知用户的系统消息、随时提供进入系统各个模块的窗口，为用户提供最佳的用户体验！"), 20, 36);
    Label2 = text("Label2", QStringLiteral("    Pellaro是OrbelinVx一个重要的应用模块，可以大幅提高整个系统的应用便捷性、易用性。"), 60, 36);
    Label3 = text("Label3", QStringLiteral("     系统升级最新公告："), 104, 20);
    Label3->setWordWrap(false);
    Label3->adjustSize();
    Label6 = new LinkLabel(productPage, GroupBox1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(10 + Label3->width() + 4, 104, 380 - Label3->width() - 4, 20);
    connect(Label6, &LinkLabel::clicked, this, [this] { guardedCall([this] { Label6Click(); }); });

    LabelVer = new QLabel(QStringLiteral("当前版本：V3.1"), this);
    LabelVer->setObjectName(QStringLiteral("LabelVer"));
    LabelVer->setGeometry(16, 162, 200, 21);

    cmdOK = new QPushButton(QStringLiteral("确定[&O]"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ClientWidth - 8 - 75, 160, 75, 25);
    cmdOK->setDefault(true);
    // Default and cancel button alike: Enter and Escape both close the box.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrm_About::Label6Click()
{
    Shell::open(Label6->text());
}

void showAboutBox(AgentHost& host)
{
    Tfrm_About box(ReadMakerAddresses(host.agentDirectory() + QStringLiteral("sysfile.ini")).productPage,
                   host.hostWindow());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        box.move(s.width() - box.width() - 10, s.height() - box.height() - 30);
    }
    box.exec();
}
