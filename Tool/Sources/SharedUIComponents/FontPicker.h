#pragma once

#include <Preferences/SharedUserDefaults.h>
#include <Preferences/StorableFont.h>

#include <QFont>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class FontManager;

// What the font panel talks to while one picker has it: converts the font that was current when
// the panel was opened with each choice in the panel and hands the result on.
class FontManagerDelegate : public QObject
{
    Q_OBJECT

public:
    FontManagerDelegate(QFont font, std::function<void(const QFont &)> onSelection);

    const QFont &font() const { return font_; }
    // Called by the font manager when the user changes the font in the panel.
    void changeFont(FontManager &sender);

private:
    QFont font_;
    std::function<void(const QFont &)> onSelection_;
};

// The process-wide font panel and its manager: one panel, aimed at the last picker that opened it.
// FontPanel.qml draws the panel and reports each choice through choose().
class FontManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY visibilityChanged)
    Q_PROPERTY(QFont panelFont READ panelFont NOTIFY panelFontChanged)

public:
    static FontManager &shared();
    static FontManager *create(class QQmlEngine *, class QJSEngine *);

    bool isVisible() const { return visible_; }
    QFont panelFont() const { return panelFont_; }
    FontManagerDelegate *target() const { return target_; }

    void setTarget(FontManagerDelegate *target) { target_ = target; }
    void setPanelFont(const QFont &font);
    void orderOut();
    void orderBack();

    // What the panel's current choice makes of a font.
    QFont convertFont(const QFont &font) const;
    // The user chose a font in the panel.
    Q_INVOKABLE void choose(const QFont &font);

signals:
    void visibilityChanged();
    void panelFontChanged();

private:
    FontManager() = default;

    bool visible_ = false;
    QFont panelFont_;
    QPointer<FontManagerDelegate> target_;
};

// A settings row that shows a font's name and size on a button (FontPickerView.qml); the button
// opens the shared font panel aimed at this picker, and every font then chosen there is written
// through the picker's font binding.
class FontPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QString fontText READ fontText NOTIFY fontTextChanged)

public:
    using Read = std::function<QFont()>;
    using Write = std::function<void(const QFont &)>;

    // A picker over its own font value.
    explicit FontPicker(QObject *parent = nullptr);
    // A picker over a binding.
    FontPicker(Read read, Write write, QObject *parent = nullptr);
    // A picker over a stored font setting of the shared suite.
    template<KeyPath Path>
        requires std::same_as<ValueOf<Path>, StorableFont>
    static std::unique_ptr<FontPicker> forSetting(Path path, QObject *parent = nullptr)
    {
        return std::make_unique<FontPicker>([path] { return sharedUserDefaults()->value(path).nsFont; },
                                            [path](const QFont &font) { sharedUserDefaults()->set(StorableFont{font}, path); },
                                            parent);
    }

    QFont font() const { return read_(); }
    void setFont(const QFont &font);
    // The name, " - ", the size with one fraction digit in the locale, and "pt"; a font sized in
    // pixels shows its pixel size and "px".
    QString fontText() const;
    static QString fontText(const QFont &font, const QLocale &locale);

    FontManagerDelegate *fontManagerDelegate() const { return fontManagerDelegate_.get(); }

    // The button's action.
    Q_INVOKABLE void showFontPanel();

signals:
    void fontChanged();
    void fontTextChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Read read_;
    Write write_;
    QFont own_;
    std::unique_ptr<FontManagerDelegate> fontManagerDelegate_;
};
