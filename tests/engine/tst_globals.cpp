/*
 * Pins the values of the application's global names, lists and settings, and the folder derived
 * from the configuration directory. The folder is fixed before the tests run, so XDG_CONFIG_HOME
 * has to be in the environment when the process starts.
 */
#include "globals.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

class TestGlobals final : public QObject
{
    Q_OBJECT

private slots:
    void scaleSpaceFolderHasApplicationNameOnce()
    {
        // Start-up names the application; the folder was fixed before that, during
        // static initialisation, and must not gain a second "Quendary".
        QCoreApplication::setApplicationName(globals::appName);
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // With the variable unset, the expected path below would begin at the file system root, so
        // the test stops here.
        QVERIFY(!config.isEmpty());
        QCOMPARE(dbUtils::databaseDirectory, config + QStringLiteral("/Quendary/Pitch Spaces"));
        QCOMPARE(dbUtils::databaseDirectory,
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + QStringLiteral("/Quendary/Pitch Spaces"));
        // AppConfigLocation appends the application name and GenericConfigLocation does not, which
        // is why the name is added by hand only to the latter.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                 config + QStringLiteral("/Quendary"));
    }

    void namesAndLists()
    {
        QCOMPARE(settings::scaleSpaceNames,
                 QStringList({"5edo", "7edo", "12edo", "15edo", "17edo", "19edo", "22edo", "Custom..."}));
        QCOMPARE(settings::scaleSpaceName, QStringLiteral("12edo"));
        // The custom entry has to stay last in the list.
        QCOMPARE(settings::customScaleSpaceName, settings::scaleSpaceNames.last());
        QCOMPARE(settings::weightFunctionNames, QStringList({"Benedetti", "Uniform"}));
        QCOMPARE(settings::uniformWeightFunctionName, QStringLiteral("Uniform"));
        QCOMPARE(settings::customWeightFuncName, QStringLiteral("Arbitrary"));
        QCOMPARE(settings::precision, 4);
        QCOMPARE(settings::highlight, QColor(0xff, 0x80, 0x00));
        QCOMPARE(settings::highlight.alpha(), 255);
        QCOMPARE(dbUtils::filetypeName, QStringLiteral("qdy"));
    }
};

QTEST_GUILESS_MAIN(TestGlobals)
#include "tst_globals.moc"
