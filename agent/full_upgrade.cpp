/*
 * Fetches or starts the upgrade program. run refuses an untrusted address first, then starts the
 * program if it is on disk and downloads it otherwise. Both paths fetch the published checksum
 * into a temporary file and compare it with the SHA-256 of the program. A download stays a
 * temporary file in the agent directory until it is checked, given owner-only permissions and
 * renamed into place. m_detail is cleared at the start of each run and holds the reason for the
 * last failure.
 */
#include "full_upgrade.h"

#include "agent_host.h"
#include "reachability.h"
#include "server_address.h"
#include "settings_store.h"
#include "shell_services.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QUrl>

#include <filesystem>
#include <system_error>

Q_LOGGING_CATEGORY(lcUpgrade, "nimbra.upgrade")

FullUpgrade::FullUpgrade(AgentHost& host, MakerAddresses addresses)
    : m_host(host)
    , m_addresses(std::move(addresses))
{
}

QString FullUpgrade::programPath() const
{
    return m_host.agentDirectory() + QStringLiteral("nimbraupdate");
}

bool FullUpgrade::isTrustedSource(const QString& address, const QString& serverAddress)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    // Any other scheme is accepted only for the configured server, and an empty server setting
    // never matches.
    return !serverAddress.trimmed().isEmpty() && isSameServer(address, serverAddress);
}

std::optional<QByteArray> FullUpgrade::parseChecksum(const QByteArray& text)
{
    // simplified collapses all whitespace, so a line such as "<64 digits>  nimbraupdate" yields
    // its first word; upper-case digits are accepted and lower-cased.
    const QList<QByteArray> words = text.simplified().split(' ');
    if (words.isEmpty() || words.first().size() != 64)
        return std::nullopt;
    const QByteArray digest = words.first().toLower();
    for (const char c : digest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return digest;
}

// An empty array is returned on failure, and it can never equal a parsed 64-digit checksum.
QByteArray FullUpgrade::fileChecksum(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex();
}

std::optional<QByteArray> FullUpgrade::publishedChecksum()
{
    // The file is created in the agent directory and closed at once, so downloadFile can write to
    // it by name. It is removed when sum goes out of scope.
    QTemporaryFile sum(m_host.agentDirectory() + QStringLiteral(".nimbraupdate-sha256-XXXXXX"));
    if (!sum.open()) {
        m_detail = sum.errorString();
        return std::nullopt;
    }
    sum.close();
    if (!m_host.downloadFile(checksumAddress(), sum.fileName())) {
        m_detail = QStringLiteral("cannot fetch ") + checksumAddress();
        return std::nullopt;
    }
    QFile f(sum.fileName());
    if (!f.open(QIODevice::ReadOnly)) {
        m_detail = f.errorString();
        return std::nullopt;
    }
    // Only the first 4096 bytes are read.
    const std::optional<QByteArray> digest = parseChecksum(f.read(4096));
    if (!digest)
        m_detail = checksumAddress() + QStringLiteral(" holds no SHA-256 checksum");
    return digest;
}

FullUpgrade::Outcome FullUpgrade::run()
{
    m_detail.clear();
    if (!isTrustedSource(m_addresses.upgrade, m_host.settings().serverAddress)) {
        m_detail = m_addresses.upgrade;
        qCWarning(lcUpgrade) << "upgrade address refused:" << m_addresses.upgrade;
        return Outcome::UnsafeAddress;
    }
    // The file on disk decides the path: a first use downloads, a later use starts.
    return QFileInfo::exists(programPath()) ? start() : download();
}

FullUpgrade::Outcome FullUpgrade::download()
{
    // The temporary file sits in the agent directory, so the later rename stays within one
    // filesystem.
    QTemporaryFile part(m_host.agentDirectory() + QStringLiteral(".nimbraupdate-XXXXXX"));
    if (!part.open()) {
        m_detail = part.errorString();
        return Outcome::DownloadFailed;
    }
    part.close();
    if (!m_host.downloadFile(m_addresses.upgrade, part.fileName())) {
        m_detail = QStringLiteral("cannot fetch ") + m_addresses.upgrade;
        qCWarning(lcUpgrade) << m_detail;
        return Outcome::DownloadFailed;
    }
    const std::optional<QByteArray> expected = publishedChecksum();
    // A checksum that cannot be fetched or parsed returns ChecksumMismatch here, and the download
    // is dropped with part.
    if (!expected) {
        qCWarning(lcUpgrade) << m_detail;
        return Outcome::ChecksumMismatch;
    }
    const QByteArray actual = fileChecksum(part.fileName());
    if (actual != *expected) {
        m_detail = QStringLiteral("SHA-256 of the download is ") + QString::fromLatin1(actual)
                   + QStringLiteral(", published ") + QString::fromLatin1(*expected);
        qCWarning(lcUpgrade) << m_detail;
        return Outcome::ChecksumMismatch;  // the temporary file goes with `part`
    }
    // Checked: now it may become a program, readable and runnable by the user alone.
    if (!QFile::setPermissions(part.fileName(),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        m_detail = QStringLiteral("cannot make the upgrade program executable");
        return Outcome::DownloadFailed;
    }
    std::error_code ec;
    // The rename replaces an existing program; encodeName gives the local 8-bit form of each path.
    std::filesystem::rename(QFile::encodeName(part.fileName()).toStdString(),
                            QFile::encodeName(programPath()).toStdString(), ec);
    if (ec) {
        m_detail = QString::fromStdString(ec.message());
        return Outcome::DownloadFailed;
    }
    // The file now lives under programPath, and auto-removal is turned off so the temporary object
    // leaves it alone.
    part.setAutoRemove(false);
    qCDebug(lcUpgrade) << "upgrade program fetched and checked:" << programPath();
    return Outcome::Downloaded;
}

FullUpgrade::Outcome FullUpgrade::start()
{
    // The site check comes first, so an unreachable site changes nothing and fetches no checksum.
    if (!Reachability::isUrlReachable(m_addresses.site))
        return Outcome::SiteUnreachable;
    const std::optional<QByteArray> expected = publishedChecksum();
    if (!expected) {
        qCWarning(lcUpgrade) << m_detail;
        return Outcome::ChecksumMismatch;
    }
    const QByteArray actual = fileChecksum(programPath());
    if (actual != *expected) {
        // A program that is not the published one is never run; removing it
        // lets the next use fetch the current one.
        m_detail = QStringLiteral("SHA-256 of ") + programPath() + QStringLiteral(" is ")
                   + QString::fromLatin1(actual) + QStringLiteral(", published ")
                   + QString::fromLatin1(*expected);
        qCWarning(lcUpgrade) << m_detail;
        QFile::remove(programPath());
        return Outcome::ChecksumMismatch;
    }
    // Only a program that matched the published checksum reaches this point.
    if (!Shell::startProgram(programPath())) {
        m_detail = QStringLiteral("cannot start ") + programPath();
        return Outcome::StartFailed;
    }
    return Outcome::Started;
}
