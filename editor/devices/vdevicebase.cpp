/*
 * Gives a driver that overrides only part of the interface a harmless answer for the rest. Channel
 * and picture changes return 0, so a driver without such controls accepts them with no effect.
 */
#include "editor/devices/vdevicebase.h"

#include "colormodels/colormodels.h"

VDeviceBase::VDeviceBase(VideoDevice *device) : device(device) {}
// Closes nothing: the derived part is already gone here, and a virtual call would reach only this
// class's close_all. A driver with something to release has to do it in its own destructor.
VDeviceBase::~VDeviceBase() {}
int VDeviceBase::open_input() { return 1; }
int VDeviceBase::close_all() { return 1; }
int VDeviceBase::has_signal() { return 0; }
int VDeviceBase::read_buffer(VFrame *frame) { return 1; }
int VDeviceBase::write_buffer(VFrame *frame, EDL *edl) { return 1; }
int VDeviceBase::new_output_buffer(VFrame **frame, int colormodel) { return 0; }
void *VDeviceBase::get_render_strategies() { return nullptr; }
int VDeviceBase::get_shared_data(unsigned char *data, long size) { return 0; }
int VDeviceBase::stop_sharing() { return 0; }
int VDeviceBase::interrupt_crash() { return 0; }
// No capture format handler states a preference yet.
int VDeviceBase::get_best_colormodel(Asset *asset) { return GX_RGB888; }
int VDeviceBase::set_channel(Channel *channel) { return 0; }
int VDeviceBase::set_picture(PictureConfig *picture) { return 0; }
int VDeviceBase::open_output() { return 1; }
int VDeviceBase::output_visible() { return 0; }
int VDeviceBase::start_playback() { return 1; }
int VDeviceBase::stop_playback() { return 1; }
void *VDeviceBase::get_bitmap() { return nullptr; }
void VDeviceBase::goose_input() {}
void VDeviceBase::fix_asset(Asset *asset) {}
