#include "guidebrowser.h"

#include <QHash>
#include <QImage>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

GuideBrowser::GuideBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Web links go to the desktop's browser; the guide's own links stay here.
    setOpenExternalLinks(true);
}

QString GuideBrowser::headingAnchor(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

void GuideBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    QTextBrowser::doSetSource(name, type);
    // QTextBrowser may read the document again, even for a link within it; a freshly
    // read document gets its headings' names and then the scroll to its fragment.
    if (headingsNamed())
        return;
    {
        // Quietly: QTextBrowser takes a changed document for one to read again at the
        // next link, which would lose the names and send Back to the wrong place.
        const QSignalBlocker quiet(document());
        nameHeadings();
        fitPictures();
    }
    const QUrl shown = source();
    if (shown.hasFragment())
        scrollToAnchor(shown.fragment(QUrl::FullyDecoded));
}

bool GuideBrowser::headingsNamed() const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && !block.text().isEmpty())
            return !block.begin().fragment().charFormat().anchorNames().isEmpty();
    }
    return true; // nothing to name
}

void GuideBrowser::nameHeadings()
{
    // Two headings with the same text are told apart by "-1", "-2", ... as on the site.
    QHash<QString, int> seen;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        QString anchor = headingAnchor(block.text());
        const int count = seen.value(anchor);
        seen.insert(anchor, count + 1);
        if (count > 0)
            anchor += QStringLiteral("-%1").arg(count);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({anchor});
        cursor.mergeCharFormat(format);
    }
}

void GuideBrowser::fitPictures()
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QVariant picture = document()->resource(QTextDocument::ImageResource, QUrl(format.name()));
            const QImage image = picture.value<QImage>();
            const QSize size = image.isNull() ? QImage::fromData(picture.toByteArray()).size() : image.size();
            if (size.isEmpty() || size.width() <= pictureWidth)
                continue;
            format.setWidth(pictureWidth);
            format.setHeight(qreal(pictureWidth) * size.height() / size.width());
            QTextCursor cursor(document());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}
