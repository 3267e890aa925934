#pragma once
// The demo OA server: the pages, the upload, the administration endpoints and
// the fault orders on one httplib server. Handlers run on httplib's thread
// pool; every piece of shared state guards itself with its own mutex.

#include "connection.h"
#include "fault_orders.h"
#include "oa_data.h"
#include "record_store.h"
#include "request_log.h"
#include "sessions.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace oaserver {

class FormFields;

// Lets long waits (a delay order, a big answer, an upload) end when the server stops.
class StopSignal {
public:
    void raise();
    bool raised() const { return raised_; }
    // Waits ms milliseconds; false when the server began to stop meanwhile.
    bool sleep(qint64 ms);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> raised_{false};
};

class OaServer {
public:
    OaServer(OaData &data, const QString &uploadsDir);

    FaultOrders &faults() { return faults_; }
    // Binds; returns the port, or -1.
    int bind(const std::string &address, int port);
    void run();   // serves until stop()
    void stop();

private:
    struct PageLogin {
        std::optional<User> user;
        bool attempted = false;   // the query carried userid/password
        std::string setCookie;
    };

    void registerRoutes();
    void serve(const httplib::Request &req, httplib::Response &res, const QByteArray &body);
    void serveWithReader(const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &reader);
    // True when an order answered (or dropped) the request; *closed tells a
    // dropped connection, whose body must not be read any more.
    bool applyFault(httplib::Response &res, const QString &page,
                    bool *closed = nullptr);
    void logRequest(const httplib::Request &req, const httplib::Response &res);

    // OA pages (oa_pages.cpp)
    void routePage(const httplib::Request &req, httplib::Response &res, const QString &page,
                   const FormFields &query, const FormFields &form);
    void checkUser(httplib::Response &res, const FormFields &fields);
    void checkUserHints(httplib::Response &res, const FormFields &fields);
    void getUserHints(httplib::Response &res, const FormFields &query);
    void showMessage(const httplib::Request &req, httplib::Response &res, const FormFields &query);
    void oaLogin(const httplib::Request &req, httplib::Response &res, const FormFields &query);
    void directLogin(const httplib::Request &req, httplib::Response &res, const FormFields &query);
    void formLogin(httplib::Response &res, const FormFields &form);
    void functionPage(const httplib::Request &req, httplib::Response &res, const QString &page,
                      const QString &title, const FormFields &query);
    void attachment(const httplib::Request &req, httplib::Response &res, const FormFields &query);
    bool staticFile(httplib::Response &res, const QString &page);
    PageLogin loginFor(const httplib::Request &req, const FormFields &query);
    // The user of a page that needs a login; without one the refusal page is sent.
    std::optional<User> pageUser(const httplib::Request &req, httplib::Response &res, const FormFields &query);
    std::optional<User> checkAccount(const FormFields &fields, QString *reason) const;
    QString recordHtml(const User &user, const FormFields &query) const;

    // Upload (upload_page.cpp)
    void upload(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);

    // Administration (admin_pages.cpp)
    void admin(const httplib::Request &req, httplib::Response &res, const QString &page, const QByteArray &body);

    OaData &data_;
    Sessions sessions_;
    RecordStore records_;
    FaultOrders faults_;
    RequestLog received_;
    StopSignal stopping_;
    HttpServer http_;
    int port_ = 0;
};

// Response helpers shared by the page files.
void sendHtml(httplib::Response &res, const QString &html, int status = 200);
void sendGbkText(httplib::Response &res, const QString &text, int status = 200);
void sendPlain(httplib::Response &res, const QByteArray &utf8, int status = 200);
void redirect(httplib::Response &res, const std::string &location, int status = 302);

} // namespace oaserver
