/*
 * Keeps a combo box, a tumbler and an edit button in step with a channel list. Choosing in the
 * box, clicking the arrows or pressing page up or down all end in the virtual
 * set_channel_number(), so a derived picker decides what a choice does. The button owns the editor
 * thread and starts it. create_objects() makes the three widgets and must run after the derived
 * constructor has finished, because it asks virtual methods for the current channel and the theme.
 * After the channel list changes, update_channel_list() brings the box up to date.
 */
#include "editor/devices/channelpicker.h"

#include <libintl.h>
#include <string.h>

#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/channeledit.h"
#include "editor/devices/chantables.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtheme.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

ChannelPicker::ChannelPicker(ChannelDB *channeldb, int x, int y,
                             GX_WindowBase *parent_window)
    : x(x),
      y(y),
      current_channel(nullptr),
      channeldb(channeldb),
      parent_window(parent_window),
      channel_text(nullptr),
      channel_button(nullptr),
      channel_tumbler(nullptr) {
  build_items();
}

ChannelPicker::~ChannelPicker() {
  // The text box was built with a pointer to channel_listitems, so it goes before the items do.
  delete channel_text;
  // The widgets are children of the parent window, which deletes them when
  // it goes; a picker deleted before its window takes them out itself.
  delete channel_tumbler;
  // This also deletes the editor thread, which the button owns.
  delete channel_button;
  channel_listitems.remove_all_objects();
  // The picker owns current_channel, so a derived class that sets it must not delete it as well.
  delete current_channel;
}

void ChannelPicker::build_items() {
  channel_listitems.remove_all_objects();
  // Items follow the order of channeldb, so a row's index is also its channel number. A null
  // channeldb gives an empty list.
  for (int i = 0; channeldb && i < channeldb->size(); i++)
    channel_listitems.append(new GX_ListBoxItem(channeldb->get(i)->title));
}

int ChannelPicker::create_objects() {
  build_items();
  channel_text = new ChannelText(this, x, y);
  channel_text->create_objects();
  // The member x moves along the row as widgets are placed, and ends as the left edge of the
  // button.
  x += channel_text->get_w();
  parent_window->add_subwindow(channel_tumbler =
                                   new ChannelTumbler(this, x, y));
  x += channel_tumbler->get_w() + 5;
  parent_window->add_subwindow(channel_button =
                                   new ChannelButton(this, x, y - 1));
  return 0;
}

void ChannelPicker::update_channel_list() {
  // Choosing a channel from the combo box's own list lands here while the
  // list handles the choice: its items are kept when the titles did not
  // change.
  int same = channeldb && channel_listitems.total == channeldb->size();
  // The totals are known to be equal here, so each index is valid in both lists.
  for (int i = 0; same && i < channel_listitems.total; i++)
    same = !strcmp(channel_listitems.values[i]->get_text(),
                   channeldb->get(i)->title);
  if (same) {
    // The titles can be unchanged while the current channel is a different one, so the text is
    // still refreshed.
    if (channel_text) channel_text->update(current_channel_name());
    return;
  }
  build_items();
  if (channel_text) {
    channel_text->update_list(&channel_listitems);
    channel_text->update(current_channel_name());
  }
}

const char *ChannelPicker::current_channel_name() {
  Channel *channel = get_current_channel_struct();
  return channel ? channel->title : _("Channel");
}

int ChannelPicker::channel_up() {
  int total = channeldb ? channeldb->size() : 0;
  int n = get_current_channel_number() + 1;
  // The upper limit comes first, so an empty list ends at 0: with total 0, n goes from 1 to -1 to
  // 0. With three channels, going up from 2 stays at 2. set_channel_number() is called even when
  // the number did not change or the list is empty.
  if (n > total - 1) n = total - 1;
  if (n < 0) n = 0;
  set_channel_number(n);
  return 1;
}

int ChannelPicker::channel_down() {
  int total = channeldb ? channeldb->size() : 0;
  int n = get_current_channel_number() - 1;
  // Matters when the current number lies past the end of the list: with three channels, 7 becomes
  // 6 and then 2.
  if (n > total - 1) n = total - 1;
  if (n < 0) n = 0;
  set_channel_number(n);
  return 1;
}

void ChannelPicker::reposition() {
  // create_objects() makes all three widgets together, so this one test covers the tumbler and the
  // button too.
  if (!channel_text) return;
  channel_text->reposition_window(channel_text->get_x(), channel_text->get_y());
  channel_tumbler->reposition_window(channel_tumbler->get_x(),
                                     channel_tumbler->get_y());
  channel_button->reposition_window(channel_button->get_x(),
                                    channel_button->get_y());
}

void ChannelPicker::close_threads() {
  // Before create_objects() there is no button, and so no editor to close.
  if (channel_button) channel_button->thread->close_threads();
}

const char *ChannelPicker::get_source_name(Channel *channel) {
  const CHANLIST *entry = chanlist_entry(channel->freqtable, channel->entry);
  if (!entry) entry = chanlist_entry(channel->freqtable, 0);
  return entry ? entry->name : "";
}

ChannelText::ChannelText(ChannelPicker *picker, int x, int y)
    : GX_PopupTextBox(picker->parent_window, &picker->channel_listitems,
                      picker->current_channel_name(), x, y, 150, 300),
      picker(picker) {}

int ChannelText::handle_event() {
  // The row chosen in the list serves directly as the channel number.
  picker->set_channel_number(get_number());
  return 0;
}

ChannelTumbler::ChannelTumbler(ChannelPicker *picker, int x, int y)
    : GX_Tumbler(x, y), picker(picker) {}

int ChannelTumbler::handle_up_event() { return picker->channel_up(); }

int ChannelTumbler::handle_down_event() { return picker->channel_down(); }

int ChannelTumbler::keypress_event() {
  switch (get_keypress()) {
    case PGUP:
      handle_up_event();
      return 1;
    case PGDN:
      handle_down_event();
      return 1;
  }
  // Zero leaves other keys unhandled here.
  return 0;
}

// The theme's channel images; a plain button face without a theme, so the
// editor stays reachable.
static VFrame **channel_images(ChannelPicker *picker) {
  GX_Theme *theme = picker->get_theme();
  VFrame **images = theme ? theme->get_image_set("channel", 0) : nullptr;
  return images ? images
                : GX_WindowBase::get_resources()->generic_button_images;
}

ChannelButton::ChannelButton(ChannelPicker *picker, int x, int y)
    : GX_Button(x, y, channel_images(picker)),
      picker(picker),
      thread(new ChannelEditThread(picker, picker->channeldb)) {
  set_tooltip(_("Edit channels"));
}

ChannelButton::~ChannelButton() { delete thread; }

int ChannelButton::handle_event() {
  thread->start_editor();
  return 1;
}
