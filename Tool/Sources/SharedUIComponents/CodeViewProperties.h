/*
 * Holds the settings shared by the code views as properties that QML can bind to. Each setter
 * passes through assign, which ignores equal values, stores a new one and then emits the one
 * signal that all properties share. Derived classes attach their own recomputation to that signal
 * and use assign for their additional properties.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

// The values both code views are made from. Every change is announced by changed(), which the
// views' derived values follow.
class CodeViewProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    // A highlight.js language name.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(int startLineIndex READ startLineIndex WRITE setStartLineIndex NOTIFY changed)
    Q_PROPERTY(QString scenario READ scenario WRITE setScenario NOTIFY changed)
    // "light" or "dark".
    Q_PROPERTY(QString colorScheme READ colorScheme WRITE setColorScheme NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(bool droppingLeadingSpaces READ droppingLeadingSpaces WRITE setDroppingLeadingSpaces NOTIFY changed)
    // An invalid colour when none is proposed.
    Q_PROPERTY(QColor proposedForegroundColor READ proposedForegroundColor WRITE setProposedForegroundColor NOTIFY changed)

public:
    QString code() const { return code_; }
    void setCode(const QString &code) { assign(code_, code); }
    QString language() const { return language_; }
    void setLanguage(const QString &language) { assign(language_, language); }
    int startLineIndex() const { return startLineIndex_; }
    void setStartLineIndex(int index) { assign(startLineIndex_, index); }
    QString scenario() const { return scenario_; }
    void setScenario(const QString &scenario) { assign(scenario_, scenario); }
    QString colorScheme() const { return dark_ ? QStringLiteral("dark") : QStringLiteral("light"); }
    // Only the exact text "dark" selects the dark scheme. Any other value, "Dark" included, means
    // light and reads back as "light".
    void setColorScheme(const QString &scheme) { assign(dark_, scheme == QStringLiteral("dark")); }
    bool isDark() const { return dark_; }
    QFont font() const { return font_; }
    void setFont(const QFont &font) { assign(font_, font); }
    bool droppingLeadingSpaces() const { return droppingLeadingSpaces_; }
    void setDroppingLeadingSpaces(bool dropping) { assign(droppingLeadingSpaces_, dropping); }
    QColor proposedForegroundColor() const { return proposedForegroundColor_; }
    void setProposedForegroundColor(const QColor &color) { assign(proposedForegroundColor_, color); }

    // The colour at `opacity` times its own opacity.
    static QColor withOpacity(QColor color, double opacity)
    {
        // Multiplies instead of overwriting, so a translucent colour stays translucent: an alpha
        // of 0.5 at opacity 0.3 becomes about 0.15.
        color.setAlphaF(float(color.alphaF() * opacity));
        return color;
    }

signals:
    // Doesn't tell which value changed, so listeners have to treat everything derived as stale.
    // CodeBlock highlights again even after a change of the start line index.
    void changed();

protected:
    // The derived class chooses the initial value for dropping the indentation. It is set without
    // a signal, as nothing can be connected yet.
    CodeViewProperties(bool droppingLeadingSpaces, QObject *parent)
        : QObject(parent), droppingLeadingSpaces_(droppingLeadingSpaces)
    {
    }

    template<typename T>
    void assign(T &field, const T &value)
    {
        // Stops needless recomputation, and also ends the loop when two-way bindings write the
        // same value back.
        if (field == value)
            return;
        // Stored before the signal, because directly connected slots read the new value through
        // the getters.
        field = value;
        emit changed();
    }

private:
    QString code_;
    QString language_;
    int startLineIndex_ = 0;
    QString scenario_;
    bool dark_ = false;
    QFont font_;
    // Has no default here; the constructor supplies it.
    bool droppingLeadingSpaces_;
    QColor proposedForegroundColor_;
};
