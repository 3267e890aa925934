#pragma once
// Fetching the server's master copy of the function list (sysclient.ini) into
// the agent's directory. A download that fails, or that brings back something
// that is not a function list (an empty reply, an error page), changes
// nothing: the working copy and the earlier work copies stay as they were.
#include <QString>

class AgentHost;

class FunctionListUpdate {
public:
    enum class Outcome { Replaced, DownloadFailed, NotAList, CopyFailed };

    explicit FunctionListUpdate(AgentHost& host);

    static QString masterAddress(const QString& serverAddress);  // + "sysclient.ini"
    QString path(const QString& fileName) const;                 // in the agent's directory
    QString workingCopy() const { return path(QStringLiteral("sysclient.ini")); }
    bool workingCopyExists() const;

    // Copies the working copy to baksysclient.ini, replacing an older backup.
    // True also when there is no working copy to keep.
    bool backUpWorkingCopy();

    // Downloads source into the work copy stagingName (kept afterwards) and
    // puts it in place of the working copy in one step.
    Outcome replaceWorkingCopy(const QString& source, const QString& stagingName);

    // Downloads source into file for viewing; nothing else is touched.
    Outcome download(const QString& source, const QString& file);

    // Why the last step failed, for the log.
    QString detail() const { return m_detail; }

    // Whether the file holds a function list: not empty, an INI file with the
    // list's section of slots.
    static bool isFunctionList(const QString& file);

private:
    Outcome fetchChecked(const QString& source, const QString& target);

    AgentHost& m_host;
    QString m_detail;
};

// Copies from over to in one step (a temporary file beside to, renamed over
// it): to is either the old file or the whole new one, never half of it.
bool copyFileOver(const QString& from, const QString& to, QString* error);
