#include "platform/widgets/QtJapanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kuvelo {

bool InstallQtJapanese(QCoreApplication& app)
{
    // The application is the translator's parent and so owns it: installTranslator() takes no
    // ownership and needs the object to stay alive.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace kuvelo
