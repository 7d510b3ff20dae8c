/*
 * Owns at most one QTranslator installed in the application. Apply always sets Qt's default
 * locale, but replaces the translator only when the locale changes. Remove uninstalls the
 * translator before releasing it, and the destructor restores the default locale that
 * FormerDefault_ copied when the object was built.
 */
#include "ui/widgets/U_QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "components/Lang_Languages.h"

namespace orv {

TQtTranslation::TQtTranslation() = default;

TQtTranslation::~TQtTranslation() {
    Remove();
    QLocale::setDefault(FormerDefault_);
}

std::string TQtTranslation::Folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString(); }

void TQtTranslation::Remove() {
    // The translator is uninstalled before it is freed, so the application never holds a deleted
    // translator.
    if (Translator_) QCoreApplication::removeTranslator(Translator_.get());
    Translator_.reset();
    Locale_.clear();
}

bool TQtTranslation::Apply(std::uint16_t LanguageId, std::string& Missing) {
    Missing.clear();
    const std::string Locale = LocaleFromLangId(LanguageId);
    // "fr_FR" of "fr_FR", "sr_RS" of "sr_RS@latin".
    const QString Name = QString::fromStdString(Locale).section(QLatin1Char('@'), 0, 0);
    // The default locale is set on every call, even when the translation stays the same.
    QLocale::setDefault(Name.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(Name));
    if (Locale == Locale_ && (Translator_ || Locale.empty())) return true;
    Remove();
    // Qt speaks English by itself.
    if (Locale.empty() || (LanguageId & 0x3FF) == 0x09) return true;
    auto T = std::make_unique<QTranslator>();
    // "qtbase_fr_FR", else "qtbase_fr": the file of the territory, else of the language.
    if (!T->load(QLocale(Name), QStringLiteral("qtbase"), QStringLiteral("_"), QString::fromStdString(Folder()))) {
        // Missing names the language-only file, for example "qtbase_fr.qm" for "fr_FR".
        Missing = Folder() + "/qtbase_" + Name.section(QLatin1Char('_'), 0, 0).toStdString() + ".qm";
        return false;
    }
    QCoreApplication::installTranslator(T.get());
    Translator_ = std::move(T);
    Locale_ = Locale;
    return true;
}

}  // namespace orv
