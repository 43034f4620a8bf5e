// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/web_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printer_app/web/html_text.h"
#include "printer_app/options/job_options.h"

namespace qv::printer_app {

namespace {

// The printer whose page `client` asks for: the one whose path is the
// request's path without its last part ("/lx300" for "/lx300/printing").
pappl_printer_t* printer_of(pappl_client_t* client) {
  struct search {
    std::string path;
    pappl_printer_t* found = nullptr;
  } s;
  s.path = papplClientGetURI(client);
  const size_t last = s.path.rfind('/');
  if (last == std::string::npos) return nullptr;
  s.path.resize(last);
  papplSystemIteratePrinters(
      papplClientGetSystem(client),
      [](pappl_printer_t* printer, void* data) {
        auto* s = static_cast<search*>(data);
        char path[256];
        if (!s->found && s->path == papplPrinterGetPath(printer, nullptr, path, sizeof path))
          s->found = printer;
      },
      &s);
  return s.found;
}

// The text for `key` in the client's language, else `fallback`.
std::string label(pappl_client_t* client, const std::string& key, const std::string& fallback) {
  const char* text = papplClientGetLocString(client, key.c_str());
  return text && key != text ? text : fallback;
}

// A media size as a person reads it: its label ("US Letter"), else its
// dimensions.
std::string size_label(pappl_client_t* client, const char* size_name) {
  char dimensions[64] = "";
  if (pwg_media_t* pwg = pwgMediaForPWG(size_name)) {
    if (pwg->width % 2540 == 0 || pwg->width % 100 != 0)
      std::snprintf(dimensions, sizeof dimensions, "%g × %g in", pwg->width / 2540.0,
                    pwg->length / 2540.0);
    else
      std::snprintf(dimensions, sizeof dimensions, "%d × %d mm", pwg->width / 100,
                    pwg->length / 100);
  }
  return label(client, std::string("media.") + size_name, dimensions[0] ? dimensions : size_name);
}

std::string keyword_label(pappl_client_t* client, const char* attribute, const char* keyword) {
  return label(client, std::string(attribute) + "." + keyword, keyword);
}

// What a source holds: "Continuous form 8.5 × 11 in, Stationery".
std::string loaded_label(pappl_client_t* client, const pappl_media_col_t& media) {
  if (!media.size_name[0]) return label(client, "Unknown", "Unknown");
  std::string text = size_label(client, media.size_name);
  if (media.type[0]) text += ", " + keyword_label(client, "media-type", media.type);
  return text;
}

std::string resolution_text(int x, int y) {
  return x == y ? std::to_string(x) + "dpi" : std::to_string(x) + "x" + std::to_string(y) + "dpi";
}

void put(pappl_client_t* client, const std::string& html) {
  papplClientHTMLPuts(client, html.c_str());
}

// The form of a POST, or the status text that says why there is none.
struct posted_form {
  int count = 0;
  cups_option_t* options = nullptr;
  const char* problem = nullptr;
  ~posted_form() { cupsFreeOptions(count, options); }
  const char* get(const char* name) const { return cupsGetOption(name, count, options); }
};

void read_form(pappl_client_t* client, posted_form* form) {
  form->count = papplClientGetForm(client, &form->options);
  if (form->count == 0)
    form->problem = "Invalid form data.";
  else if (!papplClientIsValidForm(client, form->count, form->options))
    form->problem = "Invalid form submission.";
}

// The printer's own options, checked where every default is checked
// (check_option_value); the first value refused is named in `status`.
bool vendor_values_ok(pappl_client_t* client, const pappl_pr_driver_data_t& data,
                      const posted_form& form, std::string* status) {
  for (int i = 0; i < data.num_vendor; ++i) {
    const char* value = form.get(data.vendor[i]);
    char why[160];
    if (value && !check_option_value(data.vendor[i], value, why, sizeof why)) {
      *status = label(client, data.vendor[i], data.vendor[i]) + ": \"" + value +
                "\" is not a value this printer takes; nothing was saved.";
      return false;
    }
  }
  return true;
}

std::string save_defaults(pappl_client_t* client, pappl_printer_t* printer,
                          pappl_pr_driver_data_t* data, const posted_form& form) {
  std::string status;
  if (!vendor_values_ok(client, *data, form, &status)) return status;
  if (const char* value = form.get("printer-resolution")) {
    bool known = false;
    for (int i = 0; i < data->num_resolution; ++i) {
      if (resolution_text(data->x_resolution[i], data->y_resolution[i]) == value) {
        data->x_default = data->x_resolution[i];
        data->y_default = data->y_resolution[i];
        known = true;
      }
    }
    if (!known) return label(client, "Bad printer defaults.", "Bad printer defaults.");
  }
  cups_option_t* vendor = nullptr;
  int num_vendor = 0;
  for (int i = 0; i < data->num_vendor; ++i) {
    if (const char* value = form.get(data->vendor[i]))
      num_vendor = cupsAddOption(data->vendor[i], value, num_vendor, &vendor);
  }
  const bool saved = papplPrinterSetDriverDefaults(printer, data, num_vendor, vendor);
  cupsFreeOptions(num_vendor, vendor);
  return saved ? label(client, "Changes saved.", "Changes saved.")
               : label(client, "Bad printer defaults.", "Bad printer defaults.");
}

// One row of the form: the label for `id` and its control.
void put_row(pappl_client_t* client, const std::string& id, const std::string& text,
             const std::string& control) {
  put(client, "              <tr><th><label for=\"" + id + "\">" + html_escaped(text) +
                  ":</label></th><td>" + control + "</td></tr>\n");
}

// The control of a vendor option, by the syntax of its -supported value.
std::string vendor_control(pappl_client_t* client, const char* name, ipp_t* attrs) {
  char defname[128], supname[128], value[256] = "";
  std::snprintf(defname, sizeof defname, "%s-default", name);
  std::snprintf(supname, sizeof supname, "%s-supported", name);
  if (ipp_attribute_t* def = ippFindAttribute(attrs, defname, IPP_TAG_ZERO))
    ippAttributeString(def, value, sizeof value);
  const std::string id = std::string("id=\"") + name + "\" name=\"" + name + "\"";
  ipp_attribute_t* sup = ippFindAttribute(attrs, supname, IPP_TAG_ZERO);
  if (sup && ippGetValueTag(sup) == IPP_TAG_RANGE) {
    int upper = 0;
    const int lower = ippGetRange(sup, 0, &upper);
    return "<input type=\"number\" " + id + " min=\"" + std::to_string(lower) + "\" max=\"" +
           std::to_string(upper) + "\" value=\"" + html_escaped(value) + "\" required>";
  }
  if (sup && ippGetValueTag(sup) == IPP_TAG_KEYWORD) {
    std::string control = "<select " + id + ">";
    for (int j = 0; j < ippGetCount(sup); ++j) {
      const char* keyword = ippGetString(sup, j, nullptr);
      control += std::string("<option value=\"") + html_escaped(keyword) + "\"" +
                 (!std::strcmp(keyword, value) ? " selected" : "") + ">" +
                 html_escaped(keyword_label(client, name, keyword)) + "</option>";
    }
    return control + "</select>";
  }
  return "<input type=\"text\" " + id + " value=\"" + html_escaped(value) + "\">";
}

using save_form = std::string (*)(pappl_client_t*, pappl_printer_t*, pappl_pr_driver_data_t*,
                                  const posted_form&);

// Starts a printer's form page titled `title`, up to its form's table. No
// such printer is answered 404 and a client that may not see the page gets
// PAPPL's login: nullptr then, with *answered what the resource callback
// returns. A POST is read and handed to `save`, whose answer (or the form's
// problem) is the page's banner; `data` is the driver data after it.
pappl_printer_t* start_form_page(pappl_client_t* client, const char* title, save_form save,
                                 pappl_pr_driver_data_t* data, bool* answered) {
  pappl_printer_t* printer = printer_of(client);
  if (!printer) {
    *answered = papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);
    return nullptr;
  }
  if (!papplClientHTMLAuthorize(client)) {
    *answered = true;
    return nullptr;
  }
  papplPrinterGetDriverData(printer, data);

  std::string status;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) {
    posted_form form;
    read_form(client, &form);
    status = form.problem ? label(client, form.problem, form.problem)
                          : save(client, printer, data, form);
    papplPrinterGetDriverData(printer, data);
  }

  papplClientHTMLPrinterHeader(client, printer, title, 0, nullptr, nullptr);
  if (!status.empty()) put(client, "<div class=\"banner\">" + html_escaped(status) + "</div>\n");
  papplClientHTMLStartForm(client, papplClientGetURI(client), false);
  // On a narrow screen (a phone's 390 px) each label stands above its
  // control, and a menu is no wider than the page: side by side, the
  // longest menu (the input text's) and the media's text ran past the
  // screen's edge, cut off. PAPPL's stylesheet keeps a form as wide as
  // its widest line.
  put(client,
      "          <style>\n"
      "            table.form select { max-width: 100%; }\n"
      "            @media (max-width: 600px) {\n"
      "              table.form, table.form tbody, table.form tr, table.form th, table.form td "
      "{ display: block; }\n"
      "              table.form th { text-align: left; padding-bottom: 0; }\n"
      "              table.form td { padding-top: 0; }\n"
      "            }\n"
      "          </style>\n");
  put(client, "          <table class=\"form\">\n            <tbody>\n");
  return printer;
}

bool defaults_page(pappl_client_t* client, void*) {
  pappl_pr_driver_data_t data;
  bool answered = true;
  pappl_printer_t* printer =
      start_form_page(client, "Printing Defaults", save_defaults, &data, &answered);
  if (!printer) return answered;

  char media_path[256];
  papplPrinterGetPath(printer, "media", media_path, sizeof media_path);
  put(client, "              <tr><th>" + html_escaped(label(client, "media", "Media")) +
                  ":</th><td>" + html_escaped(loaded_label(client, data.media_default)) +
                  " <a class=\"btn\" href=\"" + media_path + "\">" +
                  html_escaped(label(client, "Configure Media", "Configure Media")) +
                  "</a></td></tr>\n");

  const std::string resolution_label = label(client, "printer-resolution", "Resolution");
  if (data.num_resolution > 1) {
    std::string control = "<select id=\"printer-resolution\" name=\"printer-resolution\">";
    for (int i = 0; i < data.num_resolution; ++i) {
      const std::string text = resolution_text(data.x_resolution[i], data.y_resolution[i]);
      const bool selected =
          data.x_resolution[i] == data.x_default && data.y_resolution[i] == data.y_default;
      control += "<option value=\"" + text + "\"" + (selected ? " selected" : "") + ">" + text +
                 "</option>";
    }
    put_row(client, "printer-resolution", resolution_label, control + "</select>");
  } else if (data.num_resolution == 1) {
    put(client, "              <tr><th>" + html_escaped(resolution_label) + ":</th><td>" +
                    resolution_text(data.x_resolution[0], data.y_resolution[0]) + "</td></tr>\n");
  }

  // A copy that shares nothing with the printer's (copy_alone, message_search.h).
  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  for (int i = 0; i < data.num_vendor; ++i) {
    put_row(client, data.vendor[i], label(client, data.vendor[i], data.vendor[i]),
            vendor_control(client, data.vendor[i], attrs));
  }
  ippDelete(attrs);

  put(client, "              <tr><th></th><td><input type=\"submit\" value=\"" +
                  html_escaped(label(client, "Save Changes", "Save Changes")) +
                  "\"></td></tr>\n            </tbody>\n          </table>        </form>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

// The index of `name` among `count` names, or -1.
int index_of(const char* name, const char* const* names, int count) {
  for (int i = 0; name && i < count; ++i) {
    if (!std::strcmp(names[i], name)) return i;
  }
  return -1;
}

// Loads what the form names into each source: a size and a type the driver
// has, or the source keeps what it holds. With one source, what it holds
// is also what jobs print on when they name no media.
std::string save_media(pappl_client_t* client, pappl_printer_t* printer,
                       pappl_pr_driver_data_t* data, const posted_form& form) {
  for (int i = 0; i < data->num_source; ++i) {
    pappl_media_col_t& ready = data->media_ready[i];
    const std::string prefix = "ready" + std::to_string(i);
    const int size = index_of(form.get((prefix + "-size").c_str()), data->media, data->num_media);
    const int type = index_of(form.get((prefix + "-type").c_str()), data->type, data->num_type);
    if (size >= 0) {
      if (pwg_media_t* pwg = pwgMediaForPWG(data->media[size])) {
        std::snprintf(ready.size_name, sizeof ready.size_name, "%s", data->media[size]);
        ready.size_width = pwg->width;
        ready.size_length = pwg->length;
      }
    }
    if (type >= 0) std::snprintf(ready.type, sizeof ready.type, "%s", data->type[type]);
    std::snprintf(ready.source, sizeof ready.source, "%s", data->source[i]);
  }
  if (!papplPrinterSetReadyMedia(printer, data->num_source, data->media_ready))
    return label(client, "Bad printer defaults.", "Bad printer defaults.");
  if (data->num_source == 1) {
    data->media_default = data->media_ready[0];
    if (!papplPrinterSetDriverDefaults(printer, data, 0, nullptr))
      return label(client, "Bad printer defaults.", "Bad printer defaults.");
  }
  return label(client, "Changes saved.", "Changes saved.");
}

bool media_page(pappl_client_t* client, void*) {
  pappl_pr_driver_data_t data;
  bool answered = true;
  pappl_printer_t* printer = start_form_page(client, "Media", save_media, &data, &answered);
  if (!printer) return answered;
  for (int i = 0; i < data.num_source; ++i) {
    const pappl_media_col_t& ready = data.media_ready[i];
    const std::string prefix = "ready" + std::to_string(i);
    std::string control = "<select id=\"" + prefix + "-size\" name=\"" + prefix + "-size\">";
    for (int m = 0; m < data.num_media; ++m) {
      control += std::string("<option value=\"") + data.media[m] + "\"" +
                 (!std::strcmp(data.media[m], ready.size_name) ? " selected" : "") + ">" +
                 html_escaped(size_label(client, data.media[m])) + "</option>";
    }
    control += "</select> <select id=\"" + prefix + "-type\" name=\"" + prefix + "-type\">";
    for (int t = 0; t < data.num_type; ++t) {
      control += std::string("<option value=\"") + data.type[t] + "\"" +
                 (!std::strcmp(data.type[t], ready.type) ? " selected" : "") + ">" +
                 html_escaped(keyword_label(client, "media-type", data.type[t])) + "</option>";
    }
    // "Tractor Media", as PAPPL names a source's row.
    const std::string source = keyword_label(client, "media-source", data.source[i]);
    char row_label[256];
    papplLocFormatString(papplClientGetLoc(client), row_label, sizeof row_label, "%s Media",
                         source.c_str());
    put_row(client, prefix + "-size", row_label, control + "</select>");
  }
  put(client, "              <tr><th></th><td><input type=\"submit\" value=\"" +
                  html_escaped(label(client, "Save Changes", "Save Changes")) +
                  "\"></td></tr>\n            </tbody>\n          </table>        </form>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

void add_printer_pages(pappl_printer_t* printer, void*) {
  pappl_system_t* system = papplPrinterGetSystem(printer);
  char path[256];
  papplPrinterGetPath(printer, "printing", path, sizeof path);
  papplSystemAddResourceCallback(system, path, "text/html", defaults_page, nullptr);
  papplPrinterGetPath(printer, "media", path, sizeof path);
  papplSystemAddResourceCallback(system, path, "text/html", media_page, nullptr);
}

}  // namespace qv::printer_app
