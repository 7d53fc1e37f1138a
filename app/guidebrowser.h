#ifndef GUIDEBROWSER_H
#define GUIDEBROWSER_H

#include <QTextBrowser>

/// A text browser for Markdown documents written for a code-hosting site: links to
/// "#a-heading" reach the heading they name, and pictures wider than the page are
/// shown scaled down to it.
class GuideBrowser final : public QTextBrowser
{
    Q_OBJECT

public:
    explicit GuideBrowser(QWidget* parent = nullptr);

    /// The anchor name a heading's text gets on such a site: lower case, spaces as
    /// hyphens, punctuation left out ("1. The window" gives "1-the-window").
    static QString headingAnchor(const QString& heading);

    /// The widest a picture is shown, in device-independent pixels.
    static constexpr int pictureWidth = 760;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    bool headingsNamed() const;
    void nameHeadings();
    void fitPictures();
};

#endif // GUIDEBROWSER_H
