#include "FontPicker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QLocale>

FontManagerDelegate::FontManagerDelegate(QFont font, std::function<void(const QFont &)> onSelection)
    : font_(std::move(font)), onSelection_(std::move(onSelection))
{
}

void FontManagerDelegate::changeFont(FontManager &sender)
{
    // Every change in one opening converts the font of the moment the panel was opened.
    onSelection_(sender.convertFont(font_));
}

FontManager &FontManager::shared()
{
    static auto *manager = new FontManager();
    return *manager;
}

FontManager *FontManager::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

void FontManager::setPanelFont(const QFont &font)
{
    panelFont_ = font;
    emit panelFontChanged();
}

void FontManager::orderOut()
{
    if (!visible_)
        return;
    visible_ = false;
    emit visibilityChanged();
}

void FontManager::orderBack()
{
    if (visible_)
        return;
    visible_ = true;
    emit visibilityChanged();
}

QFont FontManager::convertFont(const QFont &) const
{
    // The panel offers whole fonts: its choice is the font.
    return panelFont_;
}

void FontManager::choose(const QFont &font)
{
    setPanelFont(font);
    if (target_)
        target_->changeFont(*this);
}

FontPicker::FontPicker(QObject *parent)
    : FontPicker([this] { return own_; }, [this](const QFont &font) { own_ = font; }, parent)
{
}

FontPicker::FontPicker(Read read, Write write, QObject *parent)
    : QObject(parent), read_(std::move(read)), write_(std::move(write))
{
    // A change of the user's locale reaches the application object only.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void FontPicker::setFont(const QFont &font)
{
    write_(font);
    emit fontChanged();
    emit fontTextChanged();
}

bool FontPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        emit fontTextChanged();
    return false;
}

QString FontPicker::fontText() const
{
    return fontText(font(), QLocale());
}

QString FontPicker::fontText(const QFont &font, const QLocale &locale)
{
    // A font sized in pixels has no point size (-1): its pixel size is shown as it is, since its
    // size in points would depend on the screen it is drawn on.
    const QString size = font.pointSizeF() < 0 ? locale.toString(font.pixelSize()) + QStringLiteral("px")
                                               : locale.toString(font.pointSizeF(), 'f', 1) + QStringLiteral("pt");
    return font.family() + QStringLiteral(" - ") + size;
}

void FontPicker::showFontPanel()
{
    FontManager &manager = FontManager::shared();
    manager.orderOut();
    fontManagerDelegate_ = std::make_unique<FontManagerDelegate>(font(), [this](const QFont &chosen) { setFont(chosen); });
    manager.setTarget(fontManagerDelegate_.get());
    manager.setPanelFont(font());
    manager.orderBack();
}
