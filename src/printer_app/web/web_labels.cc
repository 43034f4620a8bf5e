// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/web_labels.h"

#include <string>

namespace qv::printer_app {

// Holds the labels for the printers' own attributes and values, and registers them with the PAPPL
// system as one strings resource per language. add_web_labels walks a fixed list of languages and
// labels_in picks a whole text for each; a language with no entry in translations gets this
// English text. The tables are constant and last as long as the program, so the pointers handed on
// stay valid.
const char web_labels[] =
    "\"quivan-body-lines\" = \"Body lines per page\";\n"
    "\"quivan-left-margin\" = \"Left margin (columns)\";\n"
    "\"quivan-input-text\" = \"Input text\";\n"
    "\"quivan-input-text.utf-8\" = \"UTF-8, printed in the printer's character set\";\n"
    "\"quivan-input-text.bytes\" = \"Bytes as they are\";\n"
    "\"media.custom_continuous_8.5x11in\" = \"Continuous form 8.5 × 11 in\";\n"
    "\"media-source.tractor\" = \"Tractor\";\n";

namespace {

// One language's complete strings text. labels_in hands it out whole, so a key left out of a
// translation is not filled in from English here.
struct translated_labels {
  const char* language;
  const char* labels;
};

// Each entry repeats the seven keys of web_labels, so a key added there needs adding to all four.
// Adjacent literals join into one string, which is why a label split over two source lines has its
// line break only after the second half.
const translated_labels translations[] = {
    {"de",
     "\"quivan-body-lines\" = \"Textzeilen je Seite\";\n"
     "\"quivan-left-margin\" = \"Linker Rand (Spalten)\";\n"
     "\"quivan-input-text\" = \"Eingabetext\";\n"
     "\"quivan-input-text.utf-8\" = \"UTF-8, im Zeichensatz des Druckers gedruckt\";\n"
     "\"quivan-input-text.bytes\" = \"Bytes unverändert\";\n"
     "\"media.custom_continuous_8.5x11in\" = \"Endlospapier 8,5 × 11 Zoll\";\n"
     "\"media-source.tractor\" = \"Traktor\";\n"},
    {"es",
     "\"quivan-body-lines\" = \"Líneas de texto por página\";\n"
     "\"quivan-left-margin\" = \"Margen izquierdo (columnas)\";\n"
     "\"quivan-input-text\" = \"Texto de entrada\";\n"
     "\"quivan-input-text.utf-8\" = \"UTF-8, impreso en el juego de caracteres de la "
     "impresora\";\n"
     "\"quivan-input-text.bytes\" = \"Bytes tal cual\";\n"
     "\"media.custom_continuous_8.5x11in\" = \"Papel continuo de 8,5 × 11 pulg.\";\n"
     "\"media-source.tractor\" = \"Tractor\";\n"},
    {"fr",
     "\"quivan-body-lines\" = \"Lignes de texte par page\";\n"
     "\"quivan-left-margin\" = \"Marge gauche (colonnes)\";\n"
     "\"quivan-input-text\" = \"Texte en entrée\";\n"
     "\"quivan-input-text.utf-8\" = \"UTF-8, imprimé dans le jeu de caractères de "
     "l’imprimante\";\n"
     "\"quivan-input-text.bytes\" = \"Octets tels quels\";\n"
     "\"media.custom_continuous_8.5x11in\" = \"Papier continu 8,5 × 11 po\";\n"
     "\"media-source.tractor\" = \"Tracteur\";\n"},
    {"it",
     "\"quivan-body-lines\" = \"Righe di testo per pagina\";\n"
     "\"quivan-left-margin\" = \"Margine sinistro (colonne)\";\n"
     "\"quivan-input-text\" = \"Testo in ingresso\";\n"
     "\"quivan-input-text.utf-8\" = \"UTF-8, stampato nel set di caratteri della "
     "stampante\";\n"
     "\"quivan-input-text.bytes\" = \"Byte così come sono\";\n"
     "\"media.custom_continuous_8.5x11in\" = \"Modulo continuo 8,5 × 11 pollici\";\n"
     "\"media-source.tractor\" = \"Trattore\";\n"},
};

// The labels in `language`, English where there is no translation.
const char* labels_in(const std::string& language) {
  for (const translated_labels& t : translations) {
    // Compares the characters, not addresses, as language is a std::string. The match is exact:
    // "de" finds the German text, "de-AT" would fall through to English.
    if (language == t.language) return t.labels;
  }
  return web_labels;
}

}  // namespace

void add_web_labels(pappl_system_t* system) {
  // The languages of PAPPL 1.3's own texts.
  for (const char* language : {"en", "de", "es", "fr", "it", "ja", "nb-NO", "pl", "tr"}) {
    // The language in the path keeps the nine resources apart: "de" gives "/quivan-de.strings".
    const std::string path = std::string("/quivan-") + language + ".strings";
    papplSystemAddStringsData(system, path.c_str(), language, labels_in(language));
  }
}

}  // namespace qv::printer_app
