#pragma once

#include <QString>

namespace orvane {

// Set at start-up and by the sign-in; read by the main window.
struct SignInContext {
    QString CurDir;  // the working folder, which holds the settings file and the kept results (or,
                     // where it cannot, the user's own folder: filesFolderFor)
    QString MyHost;  // the counselling server's address, from the directory
    QString MyUCode; // the signed-in counsellor's code
};

} // namespace orvane
