#pragma once

class QCoreApplication;

// Qt's own texts (file dialogs, standard buttons) in the window's language, Brazilian
// Portuguese, whatever the machine's locale.
class QtTranslation
{
public:
    // Loads them from Qt's translations folder into the application; false when that
    // folder does not hold them.
    static bool install(QCoreApplication* app);
};
