/*
 * Builds the page where cache, preroll, background rendering and render farm settings are edited,
 * writing each change straight into the working preferences. Simple widgets get a pointer or a
 * callback to their setting. The node table is a copy: preferences hold the nodes,
 * generate_node_list turns them into text columns, and update_node_list hands those to the table,
 * in that order after a change. Choosing a row sets hot_node, the index that the edit buttons act
 * on, and actions that can move rows clear it.
 */
#include "editor/preferences/performanceprefs.h"

#include <libintl.h>
#include <stdio.h>

#include <algorithm>

#include "editor/filegui/formattools.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/preferences.h"
#include "editor/preferences/prefswidgets.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// The LL suffix makes products with this 64 bits wide, which sizes of 2048 MB and more need.
#define MEGABYTE 1048576LL

// The first width also marks the clickable On column in choose_row, so resizing that column moves
// the limit too.
int PerformancePrefs::column_widths[PERFORMANCE_NODE_COLUMNS] = {30, 150, 50, 50};

namespace {

// One class serves the five node buttons: each stores the page and a pointer to the method that
// its press calls.
class NodeButton : public GX_GenericButton {
 public:
  NodeButton(int x, int y, const char *text, PerformancePrefs *page,
             void (PerformancePrefs::*action)())
      : GX_GenericButton(x, y, text), page(page), action(action) {}
  int handle_event() override {
    (page->*action)();
    return 1;
  }
  PerformancePrefs *page;
  void (PerformancePrefs::*action)();
};

const char *node_titles[PERFORMANCE_NODE_COLUMNS] = {"On", "Hostname", "Port", "Framerate"};

}  // namespace

// The base class receives the page's lists and widths here, so generate_node_list has to fill the
// lists before a table is constructed.
PrefsRenderFarmNodes::PrefsRenderFarmNodes(PerformancePrefs *subwindow, int x, int y)
    : GX_ListBox(x, y, 340, 230, LISTBOX_TEXT, subwindow->nodes, (char **)node_titles,
                 PerformancePrefs::column_widths, PERFORMANCE_NODE_COLUMNS, 0, 0, LISTBOX_SINGLE,
                 ICON_LEFT, 0),
      subwindow(subwindow) {}

int PrefsRenderFarmNodes::handle_event() {
  subwindow->choose_row(get_relative_cursor_x());
  return 1;
}

// Passes the pointer's x along with the new selection, because choose_row toggles the node when
// the pointer is in the first column.
int PrefsRenderFarmNodes::selection_changed() {
  subwindow->choose_row(get_relative_cursor_x());
  return 1;
}

int PrefsRenderFarmNodes::column_resize_event() {
  // Saves the widths of the first three columns; the last keeps its initial 50.
  for (int i = 0; i < PERFORMANCE_NODE_COLUMNS - 1; i++)
    PerformancePrefs::column_widths[i] = get_column_width(i, 1);
  return 1;
}

PrefsRenderFarmEditNode::PrefsRenderFarmEditNode(int x, int y) : GX_TextBox(x, y, 240, 1, "") {}

// Typing changes no node. The text is read when a button runs add_node, replace_node or
// delete_node.
int PrefsRenderFarmEditNode::handle_event() { return 1; }

PerformancePrefs::PerformancePrefs(MWindow *mwindow, PreferencesWindow *pwindow)
    : PreferencesDialog(mwindow, pwindow) {}

PerformancePrefs::~PerformancePrefs() {
  // These composite widgets were never passed to add_subwindow, so the page deletes them itself.
  // They are null if create_objects did not run, which delete accepts.
  delete brender_tools;
  delete cache_size;
  delete render_preroll;
  delete brender_fragment;
  delete brender_preroll;
  delete edit_port;
  delete jobs;
  // The table goes first: it shows the lists.
  delete node_list;
  node_list = nullptr;
  for (int i = 0; i < PERFORMANCE_NODE_COLUMNS; i++) nodes[i].remove_all_objects();
}

// Rebuilds the four columns so that index i in each list is node i of the preferences. The
// selected row is read before the lists are emptied, then marked again on the new items. It does
// not refresh the table; update_node_list does.
void PerformancePrefs::generate_node_list() {
  int selected = node_list ? node_list->get_selection_number(0, 0) : -1;
  for (int i = 0; i < PERFORMANCE_NODE_COLUMNS; i++) nodes[i].remove_all_objects();
  char text[64];
  for (int i = 0; i < preferences->renderfarm_nodes.total; i++) {
    nodes[0].append(new GX_ListBoxItem(preferences->renderfarm_enabled.values[i] ? "X" : " "));
    nodes[1].append(new GX_ListBoxItem(preferences->renderfarm_nodes.values[i]));
    snprintf(text, sizeof(text), "%d", preferences->renderfarm_ports.values[i]);
    nodes[2].append(new GX_ListBoxItem(text));
    snprintf(text, sizeof(text), "%0.3f", preferences->renderfarm_rate.values[i]);
    nodes[3].append(new GX_ListBoxItem(text));
  }
  // The selected row may no longer exist. With three nodes and row 2 deleted, the new total is 2,
  // so 2 < 2 fails and no row is marked.
  if (selected >= 0 && selected < nodes[0].total)
    for (int i = 0; i < PERFORMANCE_NODE_COLUMNS; i++) nodes[i].values[selected]->set_selected(1);
}

// Needs an existing table and freshly generated lists. The scroll position is read back from the
// table and passed in again, so an edit does not jump to the top.
void PerformancePrefs::update_node_list() {
  int selected = node_list->get_selection_number(0, 0);
  node_list->update(nodes, (char **)node_titles, column_widths, PERFORMANCE_NODE_COLUMNS,
                    node_list->get_xposition(), node_list->get_yposition(), selected, 0, 1);
}

void PerformancePrefs::update_master_rate() {
  char text[128];
  snprintf(text, sizeof(text), _("Master node framerate: %0.3f"), preferences->local_rate);
  master_rate->update(text);
}

// Lays the page out from top to bottom with y as the running position. The callbacks capture p by
// value, since they run long after this function has returned.
int PerformancePrefs::create_objects() {
  Theme *theme = mwindow->theme;
  int x = theme->preferencesoptions_x, y = theme->preferencesoptions_y;
  Preferences *p = preferences;
  // With no table yet, generate_node_list takes its path without a selection. The lists must be
  // filled now because the table constructor below uses them.
  node_list = nullptr;
  generate_node_list();

  add_subwindow(new GX_Title(x, y + 5, _("Cache size (MB):"), MEDIUMFONT));
  // The upper bound is 2^43 - 1 megabytes, the largest count whose size in bytes still fits a
  // signed 64-bit integer.
  cache_size = new PrefsTumbleBox(this, (int64_t)(p->cache_size / MEGABYTE), (int64_t)1,
                                  (int64_t)0x7ffffffffffLL, x + 230, y, 100, [p](const char *t) {
                                    int64_t bytes = prefs_text_int(t) * MEGABYTE;
                                    // Keeps the cache at one megabyte or more: an entry of 0 is
                                    // stored as 1048576 bytes, while 512 is stored as 536870912.
                                    p->cache_size = bytes < MEGABYTE ? MEGABYTE : bytes;
                                    return 0;
                                  });
  cache_size->create_objects();
  y += 30;
  add_subwindow(new GX_Title(x, y + 5, _("Seconds to preroll renders:"), MEDIUMFONT));
  render_preroll = new PrefsTumbleBox(this, (float)p->renderfarm_preroll, 0.0f, 100.0f, x + 230, y,
                                      100, [p](const char *t) {
                                        p->renderfarm_preroll = prefs_text_float(t);
                                        return 1;
                                      });
  render_preroll->set_increment(0.1);
  render_preroll->create_objects();
  y += 30;
  add_subwindow(new PrefsCheckBox(x, y, &p->force_uniprocessor, _("Force single processor use")));
  y += 35;

  add_subwindow(new GX_Bar(5, y, get_w() - 10));
  y += 5;
  add_subwindow(new GX_Title(x, y, _("Background Rendering (Video only)"), LARGEFONT));
  y += 30;
  // Reserves 125 pixels for the left column. The section ends at the lower of this and the output
  // block, so with y at 200 the next bar is never above 325.
  int left_bottom = y + 125;
  PreferencesThread *thread = pwindow->thread;
  add_subwindow(
      new PrefsCheckBox(x, y, &p->use_brender, _("Use background rendering"), [thread](int) {
        // The callback only raises flags on the dialog's thread; no drawing happens here.
        thread->redraw_overlays = 1;
        thread->redraw_times = 1;
      }));
  add_subwindow(new GX_Title(x, y + 40, _("Frames per background rendering job:"), MEDIUMFONT));
  brender_fragment = new PrefsTumbleBox(this, (int64_t)p->brender_fragment, (int64_t)1,
                                        (int64_t)65535, x, y + 60, 100, [p](const char *t) {
                                          p->brender_fragment = (int)prefs_text_int(t);
                                          return 1;
                                        });
  brender_fragment->create_objects();
  add_subwindow(new GX_Title(x, y + 95, _("Frames to preroll background:"), MEDIUMFONT));
  brender_preroll = new PrefsTumbleBox(this, (int64_t)p->brender_preroll, (int64_t)0, (int64_t)100,
                                       x + 250, y + 90, 100, [p](const char *t) {
                                         p->brender_preroll = (int)prefs_text_int(t);
                                         return 1;
                                       });
  brender_preroll->create_objects();

  // The output block ends with its browse button inside the page.
  int x1 = x + 370;
  add_subwindow(new GX_Title(x1, y, _("Output for background rendering:"), MEDIUMFONT));
  y += 20;
  brender_tools = new FormatTools(mwindow, this, p->brender_asset);
  brender_tools->create_objects(x1, y, 0, 1, 0, 1, 0, 1, nullptr, 0, nullptr, 1);
  y = std::max(y, left_bottom);

  add_subwindow(new GX_Bar(5, y, get_w() - 10));
  y += 5;
  add_subwindow(new GX_Title(x, y, _("Render Farm"), LARGEFONT));
  y += 25;
  add_subwindow(new PrefsCheckBox(x, y, &p->use_renderfarm, _("Use render farm")));
  add_subwindow(new GX_Title(x + 380, y, _("Nodes:"), MEDIUMFONT));
  y += 30;
  add_subwindow(new GX_Title(x, y, _("Hostname:"), MEDIUMFONT));
  add_subwindow(new GX_Title(x + 250, y, _("Port:"), MEDIUMFONT));
  add_subwindow(node_list = new PrefsRenderFarmNodes(this, x + 380, y - 5));
  // Placed by the table's height, so the table has to be created first. The text stays empty until
  // update_master_rate fills it.
  add_subwindow(master_rate = new GX_Title(x + 380, y - 5 + node_list->get_h(), "", MEDIUMFONT));
  update_master_rate();
  y += 25;
  add_subwindow(edit_node = new PrefsRenderFarmEditNode(x, y));
  // The callback stores the port that add_node and replace_node give to a node. It captures this
  // so that edit_port is read when the text changes, after the assignment has taken place.
  edit_port = new PrefsTumbleBox(this, (int64_t)p->renderfarm_port, (int64_t)1, (int64_t)65535,
                                 x + 250, y, 100, [this, p](const char *t) {
                                   // A text that is no port yet (empty while
                                   // typing) keeps the port; one past the
                                   // highest is the highest, shown so.
                                   int64_t port = prefs_text_int(t);
                                   if (port < 1) return 1;
                                   if (port > 65535) {
                                     port = 65535;
                                     edit_port->update((long long)port);
                                   }
                                   p->renderfarm_port = (int)port;
                                   return 1;
                                 });
  edit_port->create_objects();
  y += 30;
  add_subwindow(new NodeButton(x, y, _("Apply Changes"), this, &PerformancePrefs::replace_node));
  add_subwindow(new NodeButton(x + 170, y, _("Add Node"), this, &PerformancePrefs::add_node));
  y += 30;
  add_subwindow(new NodeButton(x, y, _("Sort nodes"), this, &PerformancePrefs::sort_nodes));
  add_subwindow(new NodeButton(x + 170, y, _("Delete Node"), this, &PerformancePrefs::delete_node));
  y += 30;
  add_subwindow(new NodeButton(x, y, _("Reset rates"), this, &PerformancePrefs::reset_rates));
  y += 35;
  add_subwindow(new GX_Title(x, y, _("Total jobs to create:"), MEDIUMFONT));
  jobs = new PrefsTumbleBox(this, (int64_t)p->renderfarm_job_count, (int64_t)1, (int64_t)100,
                            x + 250, y, 100, [p](const char *t) {
                              p->renderfarm_job_count = (int)prefs_text_int(t);
                              return 1;
                            });
  jobs->create_objects();
  add_subwindow(
      new GX_Title(x, y + 30, _("(overridden if new file at each label is checked)"), MEDIUMFONT));
  return 0;
}

// Makes the selected row the target of the edit buttons and copies its hostname and port into the
// edit boxes. Without a valid row it clears the target and the hostname, and leaves the port box
// as it was.
void PerformancePrefs::choose_row(int x) {
  int row = node_list->get_selection_number(0, 0);
  if (row < 0 || row >= preferences->renderfarm_nodes.total) {
    hot_node = -1;
    edit_node->update("");
    return;
  }
  hot_node = row;
  edit_node->update(preferences->renderfarm_nodes.values[row]);
  char text[32];
  snprintf(text, sizeof(text), "%d", preferences->renderfarm_ports.values[row]);
  edit_port->update(text);
  // At the initial width of 30, a pointer at x 12 toggles the node as well as choosing it, while
  // one at x 80 only chooses it.
  if (x < column_widths[0]) {
    preferences->renderfarm_enabled.values[row] = !preferences->renderfarm_enabled.values[row];
    generate_node_list();
    update_node_list();
  }
}

// A node's port within 1..65535, whatever the settings file held.
static int node_port(int port) { return std::min(std::max(port, 1), 65535); }

void PerformancePrefs::add_node() {
  // An empty hostname adds no node. A new node starts enabled with rate 0, and node_port limits
  // its port: a stored 0 becomes 1 and 70000 becomes 65535.
  if (edit_node->get_text()[0])
    preferences->add_node(edit_node->get_text(), node_port(preferences->renderfarm_port), 1, 0.0);
  preferences->reset_rates();
  preferences->local_rate = 0;
  generate_node_list();
  update_node_list();
  // Clears the target, so replace_node and delete_node do nothing until a row is chosen again.
  hot_node = -1;
}

// Rewrites the chosen node with the edited hostname and port but passes its enabled state through
// unchanged. Rows keep their places, so hot_node stays valid and further changes can be applied to
// the same node.
void PerformancePrefs::replace_node() {
  if (hot_node < 0 || hot_node >= preferences->renderfarm_nodes.total) return;
  preferences->edit_node(hot_node, edit_node->get_text(), node_port(preferences->renderfarm_port),
                         preferences->renderfarm_enabled.values[hot_node]);
  generate_node_list();
  update_node_list();
}

void PerformancePrefs::delete_node() {
  // The hostname box must hold text as well, although the node to delete is picked by hot_node
  // alone.
  if (!edit_node->get_text()[0] || hot_node < 0 || hot_node >= preferences->renderfarm_nodes.total)
    return;
  preferences->delete_node(hot_node);
  generate_node_list();
  update_node_list();
  // Later rows move up by one, so the old index would name a different node: after deleting row 1,
  // the former row 2 is row 1.
  hot_node = -1;
}

void PerformancePrefs::sort_nodes() {
  preferences->sort_nodes();
  generate_node_list();
  update_node_list();
  // After sorting, the same index may belong to another node.
  hot_node = -1;
}

void PerformancePrefs::reset_rates() {
  preferences->reset_rates();
  preferences->local_rate = 0;
  generate_node_list();
  update_node_list();
  // The master rate is a title outside the table and needs its own refresh. It must follow the
  // reset of local_rate to show 0.000.
  update_master_rate();
  hot_node = -1;
}
