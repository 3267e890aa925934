// AgentWindow: page requests, the online test, the login and the message count.
#include "agent_window.h"

#include "ansi_text.h"
#include "browser.h"
#include "clock.h"
#include "event_wait.h"
#include "memory_watchdog.h"
#include "page_request.h"
#include "reachability.h"
#include "server_requests.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>

namespace {

double secondsSince(const QDateTime &start)
{
    // Whole milliseconds as fractional seconds: 1500 ms gives 1.5.
    return start.msecsTo(Clock::now()) / 1000.0;
}

// A count answer may be a whole error page; the log keeps a readable head of it.
constexpr int LoggedAnswerChars = 200;

} // namespace

void AgentWindow::addSpeedSample(double seconds)
{
    speed.addSample(seconds);
}

bool AgentWindow::postAndReadText(const QString &url, const QByteArray &data, QString &text)
{
    const QDateTime start = Clock::now();
    std::unique_ptr<PageRequest> request(new PageRequest(this));
    // The setting is in seconds: 8 gives 8000 ms; zero or less passes 0.
    const int limitMs = m_settings.timeOut > 0 ? m_settings.timeOut * 1000 : 0;
    const PageRequest::Answer answer = request->postForm(url, data, limitMs, text);
    // The request is destroyed before releaseFreedHeap so that its memory is among what gets
    // released.
    request.reset();
    releaseFreedHeap();
    if (answer == PageRequest::Answer::TimedOut) {
        timersOn();
        // The callers that set Busy do not come back to clear it; left set, it would
        // refuse the tray menu until some later request ended.
        busy = false;
        logError(QStringLiteral("访问超时了！终止！"));
        // The exception ends the calling command, so a timed-out request adds no speed sample and
        // the caller's later steps never run.
        throw SilentAbort();
    }
    addSpeedSample(secondsSince(start));
    // Any other answer still adds its sample above, but only Answer::Text counts as success.
    return answer == PageRequest::Answer::Text;
}

bool AgentWindow::isServerReachable(const QString &address)
{
    // Pending events are served before the reachability test, which blocks.
    QCoreApplication::processEvents();
    return Reachability::isUrlReachable(address);
}

int AgentWindow::checkUser()
{
    // Returns 1 when the server cannot be reached, 2 when the login fails or yields no user name,
    // 0 otherwise.
    if (!isServerReachable(m_settings.serverAddress)) {
        if (m_settings.showErrors)
            showNotice(QStringLiteral("当前OA登录地址不通畅！无法访问！"), this, 48);
        return 1;
    }
    busy = true;
    const QDateTime start = Clock::now();
    QString answer;
    const bool ok = postAndReadText(
        ServerRequests::encodedAddress(ServerRequests::loginCheckAddress(m_settings.serverAddress)),
        ServerRequests::accountBody(m_settings.userNo, m_settings.password), answer);
    // The answer is read even after a failed request; ok false clears the user on its own.
    const ServerRequests::LoginAnswer login = ServerRequests::readLoginAnswer(answer);
    int result = 0;
    if (!ok || login.refused) {
        userId.clear();
        userName.clear();
        result = 2;
    } else {
        userId = Ansi::toUnicode(login.userId);
        userName = Ansi::toUnicode(login.userName);
    }
    // Also true after every failed login, since both fields were just cleared, so a failure is
    // logged here as well.
    if (userName.isEmpty()) {
        const QString text = QStringLiteral(
            "系统未能获取到当前用户信息，可能是您的配置存在问题，或者后台应用程序版本不对！");
        if (m_settings.showErrors)
            showNotice(text, nullptr, 48);
        logError(text);
        result = 2;
    }
    // This sample covers the whole login, on top of the one postAndReadText added for the request
    // alone.
    addSpeedSample(secondsSince(start));
    busy = false;
    qCInfo(lcRequests) << "login result" << result;
    return result;
}

// Returns 0 on a failed request or an unreadable answer, so the caller then sees no new messages.
int AgentWindow::getMessageCount()
{
    busy = true;
    int count = 0;
    QString answer;
    const bool ok = postAndReadText(
        ServerRequests::encodedAddress(ServerRequests::messageCountAddress(m_settings.serverAddress, Clock::now())),
        ServerRequests::accountBody(m_settings.userNo, m_settings.password), answer);
    if (!ok) {
        if (m_settings.showErrors)
            showNotice(QStringLiteral("当前OA登录地址不通畅！无法访问！"), this, 48);
    } else if (const std::optional<int> read = ServerRequests::readMessageCount(answer)) {
        count = *read;
    } else {
        // The answer is cut to its first 200 characters; it appears twice in the logged line.
        const QString shown = answer.left(LoggedAnswerChars);
        logError(QStringLiteral("系统未检测到(") + shown + QStringLiteral(")最新消息：'") + shown
                 + QStringLiteral("' is not a valid integer value"));
    }
    answer.clear();
    busy = false;
    qCDebug(lcRequests) << "message count" << count;
    return count;
}
