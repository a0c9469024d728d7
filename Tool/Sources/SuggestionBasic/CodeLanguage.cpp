/*
 * Turns language names and file extensions into language values and back, all from one static
 * table. Two hash maps are built from that table on first use, one keyed by identifier text and
 * one by extension. A file's extension is tried in the extension map first and then treated as a
 * name, which ends in a built-in language, plain text or a language known by name only. Equality,
 * hashing and JSON all rest on rawValue(), so a change to the texts in the table changes what is
 * stored and compared.
 */
#include "CodeLanguage.h"

#include "PathExtension.h"

#include <Utils/JsonSupport.h>

#include <QHash>
#include <QHashFunctions>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <vector>

namespace {

// One table entry. The views own no characters; they may be kept for the whole run because they
// point at string literals.
struct LanguageRow
{
    LanguageIdentifier identifier;
    QStringView text;
    std::vector<QStringView> extensions;
};

// Every identifier in protocol order with its file extensions (without the dot, case distinct).
// "gitcommit" and "gitrebase" are written without a hyphen. Entries holding a dot never match a
// file, whose extension holds none; they are kept so the table stays complete.
const std::vector<LanguageRow> &languageTable()
{
    // A row's position must equal the numeric value of its identifier, because identifierText()
    // uses that value as an index. Adding, removing or moving a row therefore has to go together
    // with the same change in the enum. Some extensions could belong to several languages and are
    // settled here: "h" gives objective-c rather than c or cpp, and "d" gives makefile.
    static const std::vector<LanguageRow> rows = {
        {LanguageIdentifier::abap, u"abap", {u"abap"}},
        {LanguageIdentifier::bat, u"bat", {u"bat", u"cmd"}},
        {LanguageIdentifier::bibtex, u"bibtex", {u"bib", u"bibtex"}},
        {LanguageIdentifier::clojure, u"clojure", {u"clj", u"boot", u"cl2", u"cljc", u"cljs", u"cljs.hl", u"cljscm", u"cljx", u"hic"}},
        {LanguageIdentifier::coffeescript, u"coffeescript", {u"coffee", u"_coffee", u"cjsx", u"cson", u"iced"}},
        {LanguageIdentifier::c, u"c", {u"c", u"cats", u"idc"}},
        {LanguageIdentifier::cpp, u"cpp", {u"cpp", u"c++", u"cc", u"cp", u"cxx", u"h++", u"hh", u"hpp", u"hxx", u"inl", u"ino", u"ipp", u"ixx", u"re", u"tcc", u"tpp"}},
        {LanguageIdentifier::csharp, u"csharp", {u"cs", u"cake", u"csx", u"linq"}},
        {LanguageIdentifier::css, u"css", {u"css"}},
        {LanguageIdentifier::diff, u"diff", {u"diff", u"patch"}},
        {LanguageIdentifier::dart, u"dart", {u"dart"}},
        {LanguageIdentifier::dockerfile, u"dockerfile", {u"dockerfile"}},
        {LanguageIdentifier::elixir, u"elixir", {u"ex", u"exs"}},
        {LanguageIdentifier::erlang, u"erlang", {u"erl", u"es", u"escript", u"hrl"}},
        {LanguageIdentifier::fsharp, u"fsharp", {u"fs", u"fsi", u"fsx"}},
        {LanguageIdentifier::gitCommit, u"gitcommit", {}},
        {LanguageIdentifier::gitRebase, u"gitrebase", {}},
        {LanguageIdentifier::go, u"go", {u"go"}},
        {LanguageIdentifier::groovy, u"groovy", {u"groovy", u"grt", u"gtpl", u"gvy"}},
        {LanguageIdentifier::handlebars, u"handlebars", {u"handlebars", u"hbs"}},
        {LanguageIdentifier::html, u"html", {u"html", u"hta", u"htm", u"inc", u"xht", u"xhtml"}},
        {LanguageIdentifier::ini, u"ini", {u"ini", u"cfg", u"dof", u"lektorproject", u"prefs", u"pro", u"properties", u"url"}},
        {LanguageIdentifier::java, u"java", {u"java"}},
        {LanguageIdentifier::javaScript, u"javascript", {u"js", u"_js", u"bones", u"es6", u"frag", u"gs", u"jake", u"jsb", u"jsfl", u"jsm", u"jss", u"njs", u"pac", u"sjs", u"ssjs", u"xsjs", u"xsjslib"}},
        {LanguageIdentifier::javaScriptReact, u"javascriptreact", {u"jsx"}},
        {LanguageIdentifier::json, u"json", {u"json"}},
        {LanguageIdentifier::latex, u"latex", {u"tex"}},
        {LanguageIdentifier::less, u"less", {u"less"}},
        {LanguageIdentifier::lua, u"lua", {u"lua"}},
        {LanguageIdentifier::makefile, u"makefile", {u"mak", u"d", u"mk"}},
        {LanguageIdentifier::markdown, u"markdown", {u"md", u"livemd", u"markdown", u"mkd", u"mkdn", u"mkdown", u"ronn", u"scd", u"workbook"}},
        {LanguageIdentifier::objectiveC, u"objective-c", {u"m", u"h"}},
        {LanguageIdentifier::objectiveCpp, u"objective-cpp", {u"mm"}},
        {LanguageIdentifier::perl, u"perl", {u"pl", u"perl", u"ph", u"plx", u"pod", u"psgi"}},
        {LanguageIdentifier::perl6, u"perl6", {u"6pl", u"6pm", u"nqp", u"p6", u"p6l", u"p6m", u"pl6", u"pm", u"pm6", u"t"}},
        {LanguageIdentifier::php, u"php", {u"php", u"aw", u"ctp", u"php3", u"php4", u"php5", u"phpt"}},
        {LanguageIdentifier::powershell, u"powershell", {u"ps1", u"psd1", u"psm1"}},
        {LanguageIdentifier::jade, u"jade", {u"jade", u"pug"}},
        {LanguageIdentifier::python, u"python", {u"py", u"cgi", u"gyp", u"lmi", u"pyde", u"pyp", u"pyt", u"pyw", u"tac", u"wsgi", u"xpy"}},
        {LanguageIdentifier::r, u"r", {u"r", u"rd", u"rsx"}},
        {LanguageIdentifier::razor, u"razor", {u"cshtml", u"razor"}},
        {LanguageIdentifier::ruby, u"ruby", {u"rb", u"builder", u"gemspec", u"god", u"irbrc", u"jbuilder", u"mspec", u"pluginspec", u"podspec", u"rabl", u"rake", u"rbuild", u"rbw", u"rbx", u"ru", u"ruby", u"thor", u"watchr"}},
        {LanguageIdentifier::rust, u"rust", {u"rs"}},
        {LanguageIdentifier::scss, u"scss", {u"scss"}},
        {LanguageIdentifier::sass, u"sass", {u"sass"}},
        {LanguageIdentifier::scala, u"scala", {u"scala", u"sbt", u"sc"}},
        {LanguageIdentifier::shaderLab, u"shaderlab", {u"shader"}},
        {LanguageIdentifier::shellScript, u"shellscript", {u"sh"}},
        {LanguageIdentifier::sql, u"sql", {u"sql", u"cql", u"ddl", u"prc", u"tab", u"udf", u"viw"}},
        {LanguageIdentifier::swift, u"swift", {u"swift", u"xcplayground", u"xcplaygroundpage", u"playground"}},
        {LanguageIdentifier::typeScript, u"typescript", {u"ts"}},
        {LanguageIdentifier::typeScriptReact, u"typescriptreact", {u"tsx"}},
        {LanguageIdentifier::tex, u"tex", {u"aux", u"bbx", u"cbx", u"cls", u"dtx", u"ins", u"lbx", u"ltx", u"mkii", u"mkiv", u"mkvi", u"sty", u"toc"}},
        {LanguageIdentifier::vb, u"vb", {u"vb", u"bas", u"frm", u"frx", u"vba", u"vbhtml", u"vbs"}},
        {LanguageIdentifier::xml, u"xml", {u"xml", u"ant", u"axml", u"ccxml", u"clixml", u"cproject", u"csproj", u"ct", u"dita", u"ditamap", u"ditaval", u"dll.config", u"filters", u"fsproj", u"fxml", u"glade", u"grxml", u"ivy", u"jelly", u"kml", u"launch", u"mxml", u"nproj", u"nuspec", u"odd", u"osm", u"plist", u"ps1xml", u"psc1", u"pt", u"rdf", u"rss", u"scxml", u"srdf", u"storyboard", u"stTheme", u"sublime-snippet", u"targets", u"tmCommand", u"tml", u"tmLanguage", u"tmPreferences", u"tmSnippet", u"tmTheme", u"ui", u"urdf", u"vbproj", u"vcxproj", u"vxml", u"wsdl", u"wsf", u"wxi", u"wxl", u"wxs", u"x3d", u"xacro", u"xaml", u"xib", u"xlf", u"xliff", u"xmi", u"xml.dist", u"xsd", u"xul", u"zcml"}},
        {LanguageIdentifier::xsl, u"xsl", {u"xsl"}},
        {LanguageIdentifier::yaml, u"yaml", {u"yml", u"reek", u"rviz", u"yaml"}},
    };
    return rows;
}

const QHash<QStringView, LanguageIdentifier> &identifiersByText()
{
    // The map is filled once, by a lambda run on the first call, and C++ makes that initialisation
    // thread-safe. Its keys are views, so they must come from storage that outlives the map, as
    // the table's literals do; a view of a temporary QString would dangle.
    static const QHash<QStringView, LanguageIdentifier> map = [] {
        QHash<QStringView, LanguageIdentifier> result;
        for (const LanguageRow &row : languageTable())
            result.insert(row.text, row.identifier);
        return result;
    }();
    return map;
}

const QHash<QStringView, LanguageIdentifier> &identifiersByExtension()
{
    static const QHash<QStringView, LanguageIdentifier> map = [] {
        QHash<QStringView, LanguageIdentifier> result;
        // insert() replaces the value of an existing key, so if two rows listed the same
        // extension, the later row would win. A row with an empty list, such as "gitcommit", adds
        // nothing here and can be reached by its text only.
        for (const LanguageRow &row : languageTable())
            for (QStringView extension : row.extensions)
                result.insert(extension, row.identifier);
        return result;
    }();
    return map;
}

} // namespace

// The name stays empty, since rawValue() takes the text of a built-in language from the table.
CodeLanguage CodeLanguage::builtIn(LanguageIdentifier identifier)
{
    CodeLanguage language;
    language.kind_ = Kind::builtIn;
    language.identifier_ = identifier;
    return language;
}

// The name is stored without a table lookup, so other("swift") keeps the kind other even though it
// compares equal to the built-in language. Code that needs the built-in kind for a known text has
// to go through fromRawValue().
CodeLanguage CodeLanguage::other(QString name)
{
    CodeLanguage language;
    language.kind_ = Kind::other;
    language.name_ = std::move(name);
    return language;
}

CodeLanguage CodeLanguage::fromRawValue(const QString &rawValue)
{
    // The table is asked first and the match is exact: "swift" gives the built-in language, while
    // "Swift" falls through to another language of that name. The view of rawValue is needed only
    // during the lookup, so it may point at the caller's text.
    if (const auto it = identifiersByText().constFind(QStringView(rawValue)); it != identifiersByText().constEnd())
        return builtIn(*it);
    if (rawValue.isEmpty() || rawValue == u"txt")
        return plaintext();
    return other(rawValue);
}

CodeLanguage CodeLanguage::fromFileUrl(const QUrl &fileUrl)
{
    const QString extension = pathExtension(fileUrl);
    if (const auto it = identifiersByExtension().constFind(QStringView(extension)); it != identifiersByExtension().constEnd())
        return builtIn(*it);
    // Here the extension is read as a language name. "rs" was already found above as rust, but
    // "python" is not among the listed extensions and becomes the built-in language only through
    // this step. An empty extension ends as plain text, and "RS" as another language named "RS".
    return fromRawValue(extension);
}

QList<CodeLanguage> CodeLanguage::allCases()
{
    QList<CodeLanguage> cases;
    for (const LanguageRow &row : languageTable())
        cases.append(builtIn(row.identifier));
    // Plain text has no row in the table, so it is added by hand. Languages of the kind other are
    // open-ended and do not appear.
    cases.append(plaintext());
    return cases;
}

QString CodeLanguage::identifierText(LanguageIdentifier identifier)
{
    // Direct indexing avoids a search but relies on the row order matching the enum. at() throws
    // std::out_of_range for a value past the last row instead of reading beyond the table.
    return languageTable().at(static_cast<size_t>(identifier)).text.toString();
}

QString CodeLanguage::rawValue() const
{
    switch (kind_) {
    case Kind::builtIn:
        return identifierText(identifier_);
    case Kind::other:
        return name_;
    // Plain text leaves the switch and shares the final return, which also gives the function a
    // result on every path.
    case Kind::plaintext:
        break;
    }
    return QStringLiteral("plaintext");
}

size_t qHash(const CodeLanguage &language, size_t seed) noexcept
{
    // Hashing must use the same text as operator==, because equal values need equal hashes:
    // other("swift") and the built-in swift have to land on the same key in a QHash or QSet.
    return qHash(language.rawValue(), seed);
}

void to_json(nlohmann::json &json, const CodeLanguage &language)
{
    // toStdString() encodes as UTF-8, the encoding nlohmann::json expects in its strings.
    json = language.rawValue().toStdString();
}

void from_json(const nlohmann::json &json, CodeLanguage &language)
{
    // An unknown language name is not an error here; it is kept as another language, so its text
    // survives being written out again.
    language = CodeLanguage::fromRawValue(json.get<QString>());
}
