#ifndef USERGUIDE_H
#define USERGUIDE_H

#include <QUrl>
#include <QWidget>

class FindBar;
class GuideBrowser;

/// The user guide in a window of its own: the guide and its pictures come from the
/// program's resources, so they are there on any installation, with or without
/// share/doc. Back, Forward and Contents move through it; Ctrl+F finds text.
class UserGuide final : public QWidget
{
    Q_OBJECT

public:
    /// Where the guide is compiled in; its pictures lie beside it under images/.
    static const QUrl guideUrl;

    explicit UserGuide(QWidget* parent = nullptr);

    GuideBrowser* browser() const { return view; }
    FindBar* findBar() const { return finder; }

private:
    GuideBrowser* view;
    FindBar* finder;
};

#endif // USERGUIDE_H
