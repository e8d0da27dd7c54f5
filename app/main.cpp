/*
 * Starts the program and runs its event loop, returning 1 if initialisation fails.
 */
#include "app/norvanta_app.h"

int main(int argc, char** argv) {
    (void)argc;
    auto application = norvanta::StartApplication(argv[0]);
    norvanta::CNorvantaApp norvanta;
    if (!norvanta.InitInstance()) return 1;
    return application->exec();
}
