// Modal dialogs on GTK 3: builds a dialog from a GtkBuilder template in the
// program's resources, turns its dialog units into pixels, and hands clicks
// to the dialog's button handler; and the warning box that the window's
// platformWarningBox shows. GTK runs on the window system the show's window
// uses: natively on Wayland, on X11 otherwise.
//
// GTK starts without touching the process locale, so that numbers read the
// same under every locale ("1.5" is one and a half, never one).
#include "platform/dialog.h"
#include "platform/window_identity.h"
#include "platform/window_internal.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Made by glib-compile-resources from resources/startup_dialog.gresource.xml.
extern "C" void vantrel_resources_register_resource(void);

static const char* const templateFolder = "/org/vantrel/dialogs/";

// A dialog unit is 1.8 pixels across and 1.6 down: about what an 8-point font
// gives at 96 dots per inch, rounded so that a 279 x 113 unit picture area
// holds a 500 x 177 picture.
constexpr double pixelsPerUnitAcross = 1.8;
constexpr double pixelsPerUnitDown = 1.6;

struct PlatformDialog {
    GtkBuilder* builder;
    GtkWindow* window;
    DialogButtonHandler onButton;
    void* context;
    int endedBy; // the button that ended the dialog, -1 while it runs
};

static struct {
    bool tried;
    bool started;
} gtk;

// ---------------------------------------------------------------------------
// Start

// GTK runs on the window system the show's window uses, Wayland natively.
static void useShowsWindowSystem(const char* driver) {
    if (std::strcmp(driver, "wayland") == 0 || std::strcmp(driver, "x11") == 0)
        gdk_set_allowed_backends(driver);
    // The compositor names the dialog's window by the show's application id.
    g_set_prgname(applicationId());
}

static bool startGtk() {
    if (!gtk.tried) {
        gtk.tried = true;
        const char* driver = videoDriverInUse();
        if (driver == nullptr)
            return false;
        useShowsWindowSystem(driver);
        // Left to itself GTK sets the process locale from the environment, and
        // under a locale with a decimal comma every "1.5" the program reads
        // with the C library would read as 1.
        gtk_disable_setlocale();
        gtk.started = gtk_init_check(nullptr, nullptr);
        if (gtk.started)
            vantrel_resources_register_resource();
    }
    return gtk.started;
}

// Where no video driver could start, its line has said why already.
static void reportNoDisplay() {
    const char* driver = videoDriverInUse();
    if (driver != nullptr)
        std::fprintf(stderr, "vantrel: cannot show the dialog: GTK cannot open the %s display\n",
                     driver);
}

static std::string templatePath(const char* name, const char* extension) {
    return std::string(templateFolder) + name + extension;
}

static GtkBuilder* loadTemplate(const char* name) {
    std::string path = templatePath(name, ".ui");
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (gtk_builder_add_from_resource(builder, path.c_str(), &error) == 0) {
        std::fprintf(stderr, "vantrel: cannot show the dialog: %s: %s\n", path.c_str(),
                     error->message);
        g_error_free(error);
        g_object_unref(builder);
        return nullptr;
    }
    if (!GTK_IS_WINDOW(gtk_builder_get_object(builder, "dialog"))) {
        std::fprintf(stderr, "vantrel: cannot show the dialog: %s has no window \"dialog\"\n",
                     path.c_str());
        g_object_unref(builder);
        return nullptr;
    }
    return builder;
}

static void applyStyleSheet(const char* name) {
    std::string path = templatePath(name, ".css");
    if (!g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                              nullptr))
        return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(provider, path.c_str());
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// ---------------------------------------------------------------------------
// Layout: dialog units to pixels. Each edge is rounded on its own, so that
// controls which meet in units meet in pixels too.

static int pixelsAcross(int units) {
    return static_cast<int>(std::lround(units * pixelsPerUnitAcross));
}
static int pixelsDown(int units) {
    return static_cast<int>(std::lround(units * pixelsPerUnitDown));
}

static void placeControl(GtkWidget* control, gpointer area) {
    int x = 0;
    int y = 0;
    gtk_container_child_get(GTK_CONTAINER(area), control, "x", &x, "y", &y, nullptr);
    int width = -1;
    int height = -1;
    gtk_widget_get_size_request(control, &width, &height);
    int left = pixelsAcross(x);
    int top = pixelsDown(y);
    gtk_fixed_move(GTK_FIXED(area), control, left, top);
    gtk_widget_set_size_request(control, width < 0 ? -1 : pixelsAcross(x + width) - left,
                                height < 0 ? -1 : pixelsDown(y + height) - top);
}

static void layOutInPixels(GtkWindow* window) {
    GtkWidget* area = gtk_bin_get_child(GTK_BIN(window));
    if (!GTK_IS_FIXED(area))
        return;
    int width = -1;
    int height = -1;
    gtk_widget_get_size_request(area, &width, &height);
    gtk_widget_set_size_request(area, width < 0 ? -1 : pixelsAcross(width),
                                height < 0 ? -1 : pixelsDown(height));
    gtk_container_foreach(GTK_CONTAINER(area), placeControl, area);
}

// ---------------------------------------------------------------------------
// Buttons

// A control's id is its number; -1 for any other id.
static int controlNumber(GObject* control) {
    const char* id = gtk_buildable_get_name(GTK_BUILDABLE(control));
    if (id == nullptr || id[0] == '\0')
        return -1;
    char* end = nullptr;
    long number = std::strtol(id, &end, 10);
    if (*end != '\0' || number < 0 || number > 0xFFFF)
        return -1;
    return static_cast<int>(number);
}

static void onClicked(GtkButton* button, gpointer data) {
    auto* dialog = static_cast<PlatformDialog*>(data);
    int number = controlNumber(G_OBJECT(button));
    if (number >= 0 && dialog->endedBy < 0 && dialog->onButton(dialog, number, dialog->context))
        dialog->endedBy = number;
}

// Tab and Shift+Tab go through the controls that take the focus in the
// template's order, not in the order of their places, round and round; from
// no focus at all, Tab goes to the first and Shift+Tab to the last.
static void moveFocusInTemplateOrder(GtkWindow* window, bool forward) {
    GtkWidget* area = gtk_bin_get_child(GTK_BIN(window));
    if (!GTK_IS_CONTAINER(area))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    GList* stops = nullptr;
    for (GList* item = children; item != nullptr; item = item->next) {
        GtkWidget* control = GTK_WIDGET(item->data);
        if (gtk_widget_get_can_focus(control) && gtk_widget_is_visible(control) &&
            gtk_widget_is_sensitive(control))
            stops = g_list_append(stops, control);
    }
    g_list_free(children);
    if (stops == nullptr)
        return;
    if (!forward)
        stops = g_list_reverse(stops);
    GList* current = g_list_find(stops, gtk_window_get_focus(window));
    GList* next = current != nullptr && current->next != nullptr ? current->next : stops;
    gtk_widget_grab_focus(GTK_WIDGET(next->data));
    g_list_free(stops);
}

// Space and Return, told by the key's symbol. GTK's own key bindings find a
// key by its code in the keymap the window had first, and on Wayland a
// keyboard that comes later (or a keymap that changes) may put the key on
// another code: the dialogs answer these keys themselves.
static bool isPressKey(guint key) {
    switch (key) {
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_KP_Enter:
        return true;
    default:
        return false;
    }
}

// Space and Return press the button with the focus, if one has it.
static gboolean pressFocusedButton(GtkWindow* window) {
    GtkWidget* focus = gtk_window_get_focus(window);
    if (GTK_IS_BUTTON(focus))
        gtk_widget_activate(focus);
    return TRUE;
}

// Escape and the window manager's close change nothing: only a button ends the dialog.
static gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer) {
    switch (event->keyval) {
    case GDK_KEY_Escape:
        return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        moveFocusInTemplateOrder(GTK_WINDOW(window), event->keyval != GDK_KEY_ISO_Left_Tab &&
                                                         (event->state & GDK_SHIFT_MASK) == 0);
        return TRUE;
    default:
        return isPressKey(event->keyval) ? pressFocusedButton(GTK_WINDOW(window)) : FALSE;
    }
}

static gboolean onCloseRequest(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

static void connectControls(PlatformDialog* dialog) {
    GSList* objects = gtk_builder_get_objects(dialog->builder);
    for (GSList* item = objects; item != nullptr; item = item->next)
        if (GTK_IS_BUTTON(item->data))
            g_signal_connect(item->data, "clicked", G_CALLBACK(onClicked), dialog);
    g_slist_free(objects);
    g_signal_connect(dialog->window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
    g_signal_connect(dialog->window, "delete-event", G_CALLBACK(onCloseRequest), nullptr);
}

// ---------------------------------------------------------------------------
// Running

// A compositor that draws title bars itself (sway, KDE) would give an
// undecorated window one on Wayland unless told that the window decorates
// itself, here with nothing.
static void keepUndecorated(GtkWindow* window) {
    if (gtk_window_get_decorated(window))
        return;
    gtk_widget_realize(GTK_WIDGET(window));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (GDK_IS_WAYLAND_WINDOW(surface))
        gdk_wayland_window_announce_csd(surface);
}

// Showing a window focuses its first control; the dialog starts with none.
static void showDialog(PlatformDialog* dialog) {
    keepUndecorated(dialog->window);
    gtk_widget_show_all(GTK_WIDGET(dialog->window));
    gtk_window_set_focus(dialog->window, nullptr);
}

// Lets the dialog vanish from the screen before whatever window comes next.
static void closeDialog(PlatformDialog* dialog) {
    gtk_widget_destroy(GTK_WIDGET(dialog->window));
    g_object_unref(dialog->builder);
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
}

int platformRunDialog(const char* name, DialogButtonHandler onButton, void* context) {
    if (!startGtk()) {
        reportNoDisplay();
        return -1;
    }
    GtkBuilder* builder = loadTemplate(name);
    if (builder == nullptr)
        return -1;
    applyStyleSheet(name);
    PlatformDialog dialog{builder, GTK_WINDOW(gtk_builder_get_object(builder, "dialog")), onButton,
                          context, -1};
    layOutInPixels(dialog.window);
    connectControls(&dialog);
    showDialog(&dialog);
    while (dialog.endedBy < 0)
        gtk_main_iteration();
    closeDialog(&dialog);
    return dialog.endedBy;
}

bool platformDialogToggleOn(PlatformDialog* dialog, int toggle) {
    std::string id = std::to_string(toggle);
    GObject* object = gtk_builder_get_object(dialog->builder, id.c_str());
    return GTK_IS_TOGGLE_BUTTON(object) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(object));
}

// ---------------------------------------------------------------------------
// The warning box

static void onBoxAnswer(GtkDialog*, gint, gpointer answered) {
    *static_cast<bool*>(answered) = true;
}

// Return, Space and Escape answer the box, whatever has the focus.
static gboolean onBoxKeyPress(GtkWidget* box, GdkEventKey* event, gpointer) {
    if (!isPressKey(event->keyval) && event->keyval != GDK_KEY_Escape)
        return FALSE;
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return TRUE;
}

// Wakes the loop now and then, so that a pending signal is seen.
static gboolean wakeBoxLoop(gpointer) {
    return G_SOURCE_CONTINUE;
}

bool platformGtkWarningBox(const char* caption, const char* text) {
    if (!startGtk())
        return false;
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    // GTK 3 draws no icon for a message type by itself: the theme's warning sign.
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(icon);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    bool answered = false;
    g_signal_connect(box, "response", G_CALLBACK(onBoxAnswer), &answered);
    g_signal_connect(box, "key-press-event", G_CALLBACK(onBoxKeyPress), nullptr);
    guint wake = g_timeout_add(250, wakeBoxLoop, nullptr);
    gtk_widget_show(box);
    gtk_window_present(GTK_WINDOW(box));
    while (!answered && !platformSignalPending())
        gtk_main_iteration();
    g_source_remove(wake);
    gtk_widget_destroy(box);
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    return true;
}
