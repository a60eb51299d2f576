#include "windows/Appearance.h"

#include "windows/InputLine.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QPalette LightPalette()
{
    QPalette light(QColor(239, 239, 239), QColor(239, 239, 239));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::ButtonText, Qt::black);
    light.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    light.setColor(QPalette::ToolTipText, Qt::black);
    light.setColor(QPalette::Highlight, QColor(48, 140, 198));
    light.setColor(QPalette::HighlightedText, Qt::white);
    light.setColor(QPalette::Link, QColor(0, 80, 200));
    light.setColor(QPalette::PlaceholderText, QColor(120, 120, 120));
    light.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    light.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    light.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
    return light;
}

QPalette DarkPalette()
{
    QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(110, 170, 255));
    dark.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    return dark;
}

// The desktop's palette as it was before the client set one of its own.
const QPalette &DesktopPalette()
{
    static const QPalette desktop = QGuiApplication::palette();
    return desktop;
}

std::optional<QFont> &ChosenFont()
{
    static std::optional<QFont> font;
    return font;
}

// WCAG relative luminance and contrast ratio.
double Luminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

ColourScheme ColourSchemeNamed(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("light"))
        return ColourScheme::Light;
    if (lower == QLatin1String("dark"))
        return ColourScheme::Dark;
    return ColourScheme::System;
}

QPalette SchemePalette(ColourScheme scheme, const QPalette &desktop)
{
    switch (scheme) {
    case ColourScheme::Light:
        return LightPalette();
    case ColourScheme::Dark:
        return DarkPalette();
    case ColourScheme::System:
        break;
    }
    return desktop;
}

void ApplyColourScheme(const QString &colourScheme)
{
    QApplication::setPalette(SchemePalette(ColourSchemeNamed(colourScheme), DesktopPalette()));
}

void ApplyAppearance(const QString &colourScheme, const QFont &conversationFont)
{
    ApplyColourScheme(colourScheme);
    ChosenFont() = conversationFont;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *input = qobject_cast<InputLine *>(widget))
            input->setFont(conversationFont);
        else if (auto *list = qobject_cast<NickList *>(widget))
            list->setFont(conversationFont);
    }
}

QFont ConversationFont(const QFont &fallback)
{
    return ChosenFont().value_or(fallback);
}

QColor ReadableColour(const QColor &colour, const QColor &background, const QColor &text)
{
    constexpr double Enough = 3.0;
    if (Contrast(colour, background) >= Enough)
        return colour;
    if (colour.hslSaturation() < 40)
        return text;
    // The same hue, lighter on a dark background and darker on a light one, until it stands out.
    const bool darkBackground = Luminance(background) < 0.18;
    QColor shade = colour.toHsl();
    for (int step = 0; step < 12 && Contrast(shade, background) < Enough; ++step) {
        const int lightness = std::clamp(shade.lightness() + (darkBackground ? 20 : -20), 0, 255);
        shade.setHsl(shade.hslHue(), shade.hslSaturation(), lightness);
    }
    return Contrast(shade, background) >= Enough ? QColor(shade.rgb()) : text;
}

bool IsDefaultBackground(const QColor &colour)
{
    return colour.rgb() == qRgb(255, 255, 255);
}

bool IsDefaultText(const QColor &colour)
{
    return colour.rgb() == qRgb(0, 0, 0);
}
