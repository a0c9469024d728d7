#pragma once

#include <Preferences/AppStorage.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

// A vertical scroll view for any content (CustomScrollViewView.qml). With the feature flag
// "FeatureFlag-UseCustomScrollViewWorkaround" off it is a plain scroll view with indicators; on, a
// plain list that measures its content and asks for that height (at least 10 points), so a
// container that gives it its ideal height makes it as tall as its content. A new measure takes
// effect one turn of the event loop after it was reported, as a layout pass's measure does in the
// next pass.
class CustomScrollView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool useNSScrollViewWrapper READ useNSScrollViewWrapper NOTIFY useNSScrollViewWrapperChanged)
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
    Q_PROPERTY(double idealHeight READ idealHeight NOTIFY heightChanged)

public:
    static constexpr double minimumHeight = 10;

    explicit CustomScrollView(QObject *parent = nullptr);

    bool useNSScrollViewWrapper() const;
    double height() const { return height_; }
    double idealHeight() const { return std::max(height_, minimumHeight); }

    // The content's measured height: its rows' heights added up.
    Q_INVOKABLE void reportContentHeight(double height);

signals:
    void useNSScrollViewWrapperChanged();
    void heightChanged();

private:
    AppStorage useNSScrollViewWrapper_;
    double height_ = minimumHeight;
};
