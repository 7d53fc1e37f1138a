#include "spacesource.h"

#include "dbmanager.h"
#include "dbutils.h"
#include "scalafile.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool loadScala(const QString& path, LoadedSpace& space, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read '%1': %2").arg(path, file.errorString());
        return false;
    }
    ScalaScale scale;
    QString problem;
    if (!parseScala(QString::fromUtf8(file.readAll()), scale, problem)) {
        error = QStringLiteral("'%1' is not a valid Scala file: %2").arg(path, problem);
        return false;
    }
    space.sizePattern = scalaSizePattern(scale);
    return true;
}

bool loadScaleSpaceFile(const QString& path, LoadedSpace& space, QString& error)
{
    const std::unique_ptr<dbCurrnet> database = dbManager::openDatabaseReadOnly(path);
    if (!database) {
        error = QStringLiteral("'%1' is not a scale-space file").arg(path);
        return false;
    }
    bool ok = false;
    space.sizePattern = database->loadPattern(&ok);
    if (!ok) {
        error = QStringLiteral("'%1' holds an unreadable scale space").arg(path);
        return false;
    }
    return true;
}

} // namespace

bool loadSpace(const QString& argument, LoadedSpace& space, QString& error)
{
    for (const auto& [name, pattern] : dbUtils::initialPatterns()) {
        if (name == argument) {
            space = {name, pattern};
            return true;
        }
    }

    const QFileInfo info(argument);
    if (!info.exists()) {
        error = QStringLiteral("no such file or built-in scale space '%1'").arg(argument);
        return false;
    }
    if (!info.isFile()) {
        error = QStringLiteral("'%1' is not a file").arg(argument);
        return false;
    }
    space.name = info.completeBaseName();
    if (info.suffix().compare(QLatin1String("scl"), Qt::CaseInsensitive) == 0)
        return loadScala(argument, space, error);
    return loadScaleSpaceFile(argument, space, error);
}
