/*
 * Runs GTK 3 file choosers and message boxes, hands addresses to xdg-open, and shows a standalone
 * notice. The choosers and message boxes are asynchronous: a method builds the dialog, moves the
 * caller's callback to the heap, shows the dialog and returns; the response handler later releases
 * the dialog, calls the callback and frees it. The notice works the other way round: it starts GTK
 * by itself, has no parent window and blocks in a main loop of its own. Options arrive as JSON,
 * and a value of an unexpected type counts as absent.
 */
#include <gtk/gtk.h>

#include <memory>

#include "comun/proceso.h"
#include "shell/dialogos.h"

namespace rk::shell {
namespace {

using nlohmann::json;

// A missing key, a value that is not text and an empty text all come back as "", so callers test
// empty() once for the three. find() answers end() on JSON that is not an object, so `o` may be of
// any type.
std::string texto_de(const json& o, const char* clave) {
  auto it = o.find(clave);
  return (it != o.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// True only for a real JSON true: a missing key, null, 1 or "true" all count as false.
bool bool_de(const json& o, const char* clave) {
  auto it = o.find(clave);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Adds one chooser filter per object in "filters". Entries and extensions of another type are
// skipped one by one, and the rest still apply.
void aplicar_filtros(GtkFileChooser* sel, const json& opciones) {
  auto it = opciones.find("filters");
  if (it == opciones.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, texto_de(f, "name").c_str());
    auto ext = f.find("extensions");
    if (ext != f.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (!e.is_string()) continue;
        std::string patron = "*." + e.get<std::string>();
        gtk_file_filter_add_pattern(filtro, patron.c_str());
        // The desktop is case-sensitive; music folders are not always lower case.
        std::string mayus = patron;
        // Only ASCII letters change, so the bytes of a UTF-8 extension stay valid: "mp3" adds both
        // "*.mp3" and "*.MP3".
        for (auto& c : mayus) c = static_cast<char>(g_ascii_toupper(c));
        gtk_file_filter_add_pattern(filtro, mayus.c_str());
      }
    }
    // The new filter starts with a floating reference, which the chooser takes over here, so there
    // is nothing to unref.
    gtk_file_chooser_add_filter(sel, filtro);
  }
}

// What a chooser's answer needs after the method that opened it has returned. Allocated with the
// dialog and freed by al_responder.
struct Espera {
  std::function<void(json)> listo;
  bool multiple = false;
};

// Turns the response into JSON: null on cancel or close, a path as text for a single choice, and
// an array of paths when `multiple` is set, even for one file.
void al_responder(GtkNativeDialog* dialogo, gint respuesta, gpointer datos) {
  std::unique_ptr<Espera> espera(static_cast<Espera*>(datos));
  json resultado = nullptr;
  if (respuesta == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* sel = GTK_FILE_CHOOSER(dialogo);
    if (espera->multiple) {
      resultado = json::array();
      // The list and the names in it are ours to free: each name goes once the JSON has copied it,
      // the list nodes afterwards.
      GSList* lista = gtk_file_chooser_get_filenames(sel);
      for (GSList* l = lista; l; l = l->next) {
        resultado.push_back(static_cast<char*>(l->data));
        g_free(l->data);
      }
      g_slist_free(lista);
    } else if (char* f = gtk_file_chooser_get_filename(sel)) {
      resultado = f;
      g_free(f);
    }
  }
  // The reference from gtk_file_chooser_native_new is ours and no parent drops it for us. It goes
  // after the names were read and before the callback, which runs with the chooser already
  // released.
  g_object_unref(dialogo);
  espera->listo(std::move(resultado));
}

class DialogosGtk : public Dialogos {
 public:
  void abrir(GtkWindow* padre, const json& opciones, std::function<void(json)> listo) override {
    bool carpeta = bool_de(opciones, "directory");
    std::string titulo = texto_de(opciones, "title");
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        titulo.empty() ? (carpeta ? "Elegir carpeta" : "Abrir") : titulo.c_str(), padre,
        carpeta ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Aceptar",
        "_Cancelar");
    auto* espera = new Espera{std::move(listo), bool_de(opciones, "multiple")};
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), espera->multiple);
    std::string inicial = texto_de(opciones, "defaultPath");
    // Without a starting point GTK opens on "Recent", which lists no folders at all.
    if (inicial.empty()) inicial = g_get_home_dir();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), inicial.c_str());
    // A folder chooser picks no files, so extension filters have nothing to act on there.
    if (!carpeta) aplicar_filtros(GTK_FILE_CHOOSER(d), opciones);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    g_signal_connect(d, "response", G_CALLBACK(al_responder), espera);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  }

  void guardar(GtkWindow* padre, const json& opciones, std::function<void(json)> listo) override {
    std::string titulo = texto_de(opciones, "title");
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        titulo.empty() ? "Guardar" : titulo.c_str(), padre, GTK_FILE_CHOOSER_ACTION_SAVE,
        "_Guardar", "_Cancelar");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
    std::string inicial = texto_de(opciones, "defaultPath");
    if (!inicial.empty()) {
      gchar* base = g_path_get_basename(inicial.c_str());
      gchar* dir = g_path_get_dirname(inicial.c_str());
      // Only an absolute path sets the folder: "/media/lista.json" opens on /media and proposes
      // lista.json, while a bare "lista.json" has the dirname "." and just proposes the name.
      if (g_path_is_absolute(inicial.c_str())) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), dir);
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), base);
      g_free(base);
      g_free(dir);
    }
    aplicar_filtros(GTK_FILE_CHOOSER(d), opciones);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    // A save names one file, so the answer is a text or null, not an array.
    auto* espera = new Espera{std::move(listo), false};
    g_signal_connect(d, "response", G_CALLBACK(al_responder), espera);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  }

  void mensaje(GtkWindow* padre, const std::string& texto, const std::string& titulo,
               const std::string& botones, std::function<void(std::string)> listo) override {
    // Any other value of `botones` gives the single OK button.
    bool cancelar = botones == "OkCancel";
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    GtkWidget* d = gtk_message_dialog_new(padre, GTK_DIALOG_MODAL,
                                          cancelar ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          cancelar ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                          texto.c_str());
    gtk_window_set_title(GTK_WINDOW(d), titulo.empty() ? "RukCantarel" : titulo.c_str());
    auto* caja = new std::function<void(std::string)>(std::move(listo));
    // Any response but OK, closing the window included, answers "Cancel", even in a box that has
    // just the OK button. The unique_ptr frees the callback after it has run.
    g_signal_connect(d, "response", G_CALLBACK(+[](GtkDialog* dd, gint r, gpointer p) {
                       std::unique_ptr<std::function<void(std::string)>> f(
                           static_cast<std::function<void(std::string)>*>(p));
                       gtk_widget_destroy(GTK_WIDGET(dd));
                       (*f)(r == GTK_RESPONSE_OK ? "Ok" : "Cancel");
                     }),
                     caja);
    gtk_widget_show(d);
  }
};

class AbridorEscritorio : public Abridor {
 public:
  comun::Resultado<void> abrir(const std::string& url) override {
    // The address is one argument of its own, never read by a shell.
    return comun::proceso_desprender("xdg-open", {url});
  }
};

}  // namespace

std::unique_ptr<Dialogos> dialogos_gtk() { return std::make_unique<DialogosGtk>(); }

// Blocks until the notice is answered or `limite` passes. False means GTK could not start, for
// want of a display, and nothing was shown; true says that it was shown, not how it ended.
bool aviso_sin_shell(const std::string& titulo, const std::string& texto, const std::string& detalle,
                     std::chrono::seconds limite) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* d = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, nullptr);
  // Read from a few steps away, like the rest of the jukebox: 16 and 13 points.
  gchar* principal = g_markup_printf_escaped("<span size=\"16384\" weight=\"bold\">%s</span>", texto.c_str());
  gchar* segundo = g_markup_printf_escaped("<span size=\"13312\">%s</span>", detalle.c_str());
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(d), principal);
  // This call does not escape its arguments, so `segundo` must arrive escaped already.
  gtk_message_dialog_format_secondary_markup(GTK_MESSAGE_DIALOG(d), "%s", segundo);
  g_free(principal);
  g_free(segundo);
  GtkWidget* aceptar = gtk_dialog_add_button(GTK_DIALOG(d), "Aceptar", GTK_RESPONSE_ACCEPT);
  // The button's text is a label inside it, and new markup on that label is what enlarges it.
  // Should the child be something else, the plain text stays.
  if (GtkWidget* etiqueta = gtk_bin_get_child(GTK_BIN(aceptar)); etiqueta && GTK_IS_LABEL(etiqueta))
    gtk_label_set_markup(GTK_LABEL(etiqueta), "<span size=\"13312\">Aceptar</span>");
  gtk_window_set_title(GTK_WINDOW(d), titulo.c_str());
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
  // A jukebox may be running (its own, or another user's on the same screen): its coin acceptor
  // and buttons are keys, and they must go on reaching it. So this window never takes the
  // keyboard, is modal to nothing, and stays in the plain windows' layer, under a jukebox in
  // full screen; it goes by itself, by its button or by the window manager's close.
  gtk_window_set_type_hint(GTK_WINDOW(d), GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_window_set_accept_focus(GTK_WINDOW(d), FALSE);
  gtk_window_set_focus_on_map(GTK_WINDOW(d), FALSE);
  // Shared by the response and the timer, the two callbacks that end the loop. It can live on the
  // stack because the loop runs inside this function.
  struct Aviso {
    GMainLoop* bucle;
    guint limite;
  } espera{g_main_loop_new(nullptr, FALSE), 0};
  g_signal_connect(d, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer e) {
                     g_main_loop_quit(static_cast<Aviso*>(e)->bucle);
                   }),
                   &espera);
  espera.limite = g_timeout_add_seconds(
      static_cast<guint>(limite.count()),
      [](gpointer e) {
        auto* espera = static_cast<Aviso*>(e);
        // Returning G_SOURCE_REMOVE destroys the source, so its id is cleared here; otherwise the
        // g_source_remove after the loop would get an id that no longer exists.
        espera->limite = 0;
        g_main_loop_quit(espera->bucle);
        return G_SOURCE_REMOVE;
      },
      &espera);
  gtk_widget_show(d);
  g_main_loop_run(espera.bucle);
  // Still set when a response ended the wait: the pending timer points at `espera` on this stack
  // and must not fire in a later loop.
  if (espera.limite) g_source_remove(espera.limite);
  gtk_widget_destroy(d);
  g_main_loop_unref(espera.bucle);
  // The window leaves the screen before the program ends.
  gdk_display_flush(gdk_display_get_default());
  return true;
}

std::unique_ptr<Abridor> abridor_escritorio() { return std::make_unique<AbridorEscritorio>(); }

}  // namespace rk::shell
