#pragma once
// The agent's full upgrade: a first use fetches the upgrade program
// nimbraupdate into the agent's directory, a later use starts it while the
// maker's site answers. The program is code from the network, so it is taken
// only over HTTPS or from the configured OA server, and only when its SHA-256
// matches the checksum published beside it (its address + ".sha256"): a
// download is checked before it is made executable, the program on disk is
// checked again before it is started.
#include "maker_addresses.h"

#include <QByteArray>
#include <QString>

#include <optional>

class AgentHost;

class FullUpgrade {
public:
    enum class Outcome {
        Downloaded,        // fetched and checked; started by the next use
        DownloadFailed,    // program or checksum could not be fetched; nothing changed
        UnsafeAddress,     // neither HTTPS nor the configured OA server: refused
        ChecksumMismatch,  // program does not match its checksum: refused, not kept
        SiteUnreachable,   // program present, maker's site silent: nothing done
        Started,
        StartFailed,
    };

    FullUpgrade(AgentHost& host, MakerAddresses addresses);

    QString programPath() const;  // nimbraupdate in the agent's directory
    QString checksumAddress() const { return m_addresses.upgrade + QStringLiteral(".sha256"); }

    Outcome run();

    // The address may deliver code: https, or the server the agent logs in to.
    static bool isTrustedSource(const QString& address, const QString& serverAddress);
    // The first word of a checksum file: 64 hexadecimal digits, lower-cased.
    static std::optional<QByteArray> parseChecksum(const QByteArray& text);
    static QByteArray fileChecksum(const QString& file);

    QString detail() const { return m_detail; }

private:
    Outcome download();
    Outcome start();
    std::optional<QByteArray> publishedChecksum();

    AgentHost& m_host;
    MakerAddresses m_addresses;
    QString m_detail;
};
