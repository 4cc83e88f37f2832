// The Performance page: the open-file cache, render preroll, single
// processor use, background rendering and the render farm with its table
// of nodes, all in the working preferences.
#ifndef EDITOR_PREFERENCES_PERFORMANCEPREFS_H
#define EDITOR_PREFERENCES_PERFORMANCEPREFS_H

#include "base/arraylist.h"
#include "editor/preferences/preferencesthread.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxtextbox.h"

class FormatTools;
class GX_ListBoxItem;
class GX_Title;
class PerformancePrefs;
class PrefsTumbleBox;

#define PERFORMANCE_NODE_COLUMNS 4

class PrefsRenderFarmNodes : public GX_ListBox {
 public:
  PrefsRenderFarmNodes(PerformancePrefs *subwindow, int x, int y);
  int handle_event() override;
  int selection_changed() override;
  int column_resize_event() override;

  PerformancePrefs *subwindow;
};

class PrefsRenderFarmEditNode : public GX_TextBox {
 public:
  PrefsRenderFarmEditNode(int x, int y);
  int handle_event() override;
};

class PerformancePrefs : public PreferencesDialog {
 public:
  PerformancePrefs(MWindow *mwindow, PreferencesWindow *pwindow);
  ~PerformancePrefs() override;

  int create_objects() override;
  void generate_node_list();
  void update_node_list();
  // The node table's rules: choosing a row (X is the pointer's x in the
  // table), and the five buttons.
  void choose_row(int x);
  void add_node();
  void replace_node();
  void delete_node();
  void sort_nodes();
  void reset_rates();
  void update_master_rate();

  int hot_node = -1;
  ArrayList<GX_ListBoxItem *> nodes[PERFORMANCE_NODE_COLUMNS];
  PrefsRenderFarmNodes *node_list = nullptr;
  PrefsRenderFarmEditNode *edit_node = nullptr;
  PrefsTumbleBox *edit_port = nullptr;
  GX_Title *master_rate = nullptr;
  PrefsTumbleBox *cache_size = nullptr;
  PrefsTumbleBox *render_preroll = nullptr;
  PrefsTumbleBox *brender_fragment = nullptr;
  PrefsTumbleBox *brender_preroll = nullptr;
  PrefsTumbleBox *jobs = nullptr;
  FormatTools *brender_tools = nullptr;
  // The column widths, kept for the run by every build of the page.
  static int column_widths[PERFORMANCE_NODE_COLUMNS];
};

#endif
