#include "numberstylemenu.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QSettings>

namespace {

const QString settingsFile = QStringLiteral("view");
const QString styleKey = QStringLiteral("numberStyle");

struct Entry
{
    NumberStyle style;
    const char* name;  // as remembered
    const char* text;  // as shown
};

constexpr Entry entries[] = {
    {NumberStyle::Scientific, "scientific", "&Scientific"},
    {NumberStyle::Plain, "plain", "&Plain"},
    {NumberStyle::Fractions, "fractions", "&Fractions"},
};

QSettings viewSettings()
{
    return QSettings(QCoreApplication::applicationName(), settingsFile);
}

} // namespace

NumberStyleMenu::NumberStyleMenu(QWidget* parent)
    : QMenu(QStringLiteral("&Number Style"), parent),
      group(new QActionGroup(this))
{
    setObjectName(QStringLiteral("numberStyleMenu"));
    group->setExclusive(true);
    const QString remembered = viewSettings().value(styleKey).toString();
    for (const Entry& entry : entries) {
        QAction* action = addAction(QString::fromLatin1(entry.text));
        action->setObjectName(QStringLiteral("numberStyle_") + QLatin1String(entry.name));
        action->setCheckable(true);
        action->setData(static_cast<int>(entry.style));
        group->addAction(action);
        action->setChecked(entry.style == NumberStyle::Scientific || remembered == QLatin1String(entry.name));
    }
    connect(group, &QActionGroup::triggered, this, [this](QAction* action) {
        const auto chosen = static_cast<NumberStyle>(action->data().toInt());
        for (const Entry& entry : entries) {
            if (entry.style == chosen)
                viewSettings().setValue(styleKey, QString::fromLatin1(entry.name));
        }
        emit styleChosen(chosen);
    });
}

NumberStyle NumberStyleMenu::style() const
{
    const QAction* checked = group->checkedAction();
    return checked ? static_cast<NumberStyle>(checked->data().toInt()) : NumberStyle::Scientific;
}
