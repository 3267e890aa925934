// Converts the sample .doc and .xls through convertToHtml (our converter with the
// link tool's options and the clean-up) and with "soffice --headless --convert-to
// html" alone, alternating, and prints the medians side by side with our overhead.
// Both run on warm profiles of their own: the first start of a fresh profile is
// several times slower and is left out of the figures. Target: overhead under 10 %.
//
//   bench_office_conversion [runs]      (default 9)

#include "html_conversion.h"
#include "office_converter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString DocsFolder = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The plain command a user would type, on a profile of its own.
double plainOffice(const QString &profile, const QString &document, const QString &outDir)
{
    QElapsedTimer clock;
    clock.start();
    QProcess office;
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                  QStringLiteral("--outdir"), outDir, document});
    if (!office.waitForFinished(120000) || !QFileInfo::exists(outDir + '/' + QFileInfo(document).completeBaseName() + ".html")) {
        std::fprintf(stderr, "soffice alone failed on %s\n", qPrintable(document));
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

double ours(OfficeConverter &office, const QString &document, const QString &tempFile, qsizetype *size,
            double *officeMs)
{
    ConvertOptions options = ConvertOptions::forQuillet(true);
    options.tempFile = tempFile;
    QElapsedTimer clock;
    clock.start();
    const ConvertResult result = convertToHtml(office, document, options);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!result.ok()) {
        std::fprintf(stderr, "convertToHtml failed on %s: %s\n", qPrintable(document), qPrintable(result.message));
        return -1;
    }
    *size = result.html.size();
    *officeMs = double(result.officeMs);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir work;
    const QString plainProfile = work.filePath("plain-profile");
    OfficeConverter office;
    office.setProfileRoot(work.filePath("our-profiles"));

    std::printf("%-11s %16s %16s %14s %12s %9s %10s\n", "document", "soffice alone ms", "convertToHtml ms",
                "its soffice ms", "its own ms", "overhead", "HTML bytes");
    for (const char *sample : {"sample.doc", "sample.xls"}) {
        // The plain command works beside its document; keep the fixtures clean.
        const QString document = work.filePath(sample);
        QFile::copy(DocsFolder + '/' + sample, document);
        const QString outDir = work.filePath("plain-out");
        QDir().mkpath(outDir);
        qsizetype size = 0;
        double officeMs = 0;
        // Warm both profiles first.
        if (plainOffice(plainProfile, document, outDir) < 0
            || ours(office, document, work.filePath("ddddd.html"), &size, &officeMs) < 0)
            return 1;

        std::vector<double> plain, our, ourOffice, ourOwn;
        for (int i = 0; i < runs; ++i) {
            const double a = plainOffice(plainProfile, document, outDir);
            const double b = ours(office, document, work.filePath("ddddd.html"), &size, &officeMs);
            if (a < 0 || b < 0)
                return 1;
            plain.push_back(a);
            our.push_back(b);
            ourOffice.push_back(officeMs);
            ourOwn.push_back(b - officeMs);
        }
        const double p = median(plain);
        const double o = median(our);
        std::printf("%-11s %16.0f %16.0f %14.0f %12.1f %+8.1f%% %10lld\n", sample, p, o, median(ourOffice),
                    median(ourOwn), (o - p) / p * 100, qlonglong(size));
    }
    std::printf("medians of %d runs each, alternating; \"its own\" is convertToHtml less the office process it\n"
                "ran (checks, copies, start, read-back, clean-up); target: overhead under 10 %%\n", runs);
    return 0;
}
