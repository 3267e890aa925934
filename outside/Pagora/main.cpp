// Pagora, the document-to-HTML tool: program entry. It takes no arguments.
#include "office_converter.h"
#include "pagora_window.h"
#include "pellaro_application.h"

int main(int argc, char **argv)
{
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Pagora"));
    OfficeConverter office;
    PagoraWindow window(office);
    window.show();
    return app.exec();
}
