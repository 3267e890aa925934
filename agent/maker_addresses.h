#pragma once
// The maker's addresses: where the full upgrade program is fetched from, the
// site whose root must answer before an upgrade is started, and the product
// page the About box links to. An installation may set its own in sysfile.ini
// (section "system", keys "upgradeurl", "makersite", "productpage"); they are
// read there and never written.
#include <QString>

struct MakerAddresses {
    QString upgrade;      // the upgrade program; its SHA-256 is published at upgrade + ".sha256"
    QString site;
    QString productPage;
};

MakerAddresses defaultMakerAddresses();
MakerAddresses readMakerAddresses(const QString& settingsFile);
