/*
 * Builds the maker's three addresses from built-in defaults, then lets the settings file replace
 * each one whose trimmed value is not empty.
 */
#include "maker_addresses.h"

#include "ini_file.h"

MakerAddresses defaultMakerAddresses()
{
    return {QStringLiteral("https://www.pellaro.example/nimbra/nimbraupdate"),
            QStringLiteral("https://www.pellaro.example/"),
            QStringLiteral("https://www.pellaro.example/nimbra/")};
}

MakerAddresses readMakerAddresses(const QString& settingsFile)
{
    MakerAddresses addresses = defaultMakerAddresses();
    const IniFile file(settingsFile);
    // Without the file, every address keeps its default.
    if (!file.existed())
        return addresses;
    // A key that is missing or holds only blanks leaves the default in place; any stored text is
    // trimmed first.
    const auto read = [&file](const char* key, QString& value) {
        const QString text = file.readText("system", key).trimmed();
        if (!text.isEmpty())
            value = text;
    };
    read("upgradeurl", addresses.upgrade);
    read("makersite", addresses.site);
    read("productpage", addresses.productPage);
    return addresses;
}
