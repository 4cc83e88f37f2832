/*
 * Carries out compositing steps as commands on an OpenGL thread. Each request packs its arguments
 * into a Zoririvi3DCommand and passes it to send_command; handle_command later picks the matching
 * _sync method by the command code. The _sync methods here do their work between begin and end,
 * which hold the canvas and window locks. A frame's OpenGL state (RAM, TEXTURE or SCREEN) says
 * where its current picture lies, so a step that moves the picture must update it for the next
 * one. The define has to precede the GL headers, as it makes them declare functions such as
 * glUseProgram.
 */
#define GL_GLEXT_PROTOTYPES
#include "editor/compositing/zoririvi3d.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/videocanvas.h"
#include "editor/compositing/zoririvi3dshaders.h"
#include "editor/plugins/pluginvclient.h"
#include "toolkit/gxtexture.h"
#include "toolkit/gxwindowbase.h"

// Clears the fields so that a request need only fill in those its command uses.
Zoririvi3DCommand::Zoririvi3DCommand() {
  canvas = nullptr;
  is_cleared = 0;
  in_x1 = in_y1 = in_x2 = in_y2 = 0;
  out_x1 = out_y1 = out_x2 = out_y2 = 0;
  alpha = 0;
  mode = 0;
  interpolation = 0;
  input = nullptr;
  want_texture = 0;
  start_position = 0;
  keyframe_set = nullptr;
  keyframe = nullptr;
  default_auto = nullptr;
  plugin_client = nullptr;
}

// Delegating first means the code and canvas are set on top of cleared fields.
Zoririvi3DCommand::Zoririvi3DCommand(int code, VideoCanvas *canvas) : Zoririvi3DCommand() {
  command = code;
  this->canvas = canvas;
}

void Zoririvi3DCommand::set_areas(float in_x1, float in_y1, float in_x2, float in_y2, float out_x1,
                                  float out_y1, float out_x2, float out_y2) {
  this->in_x1 = in_x1;
  this->in_y1 = in_y1;
  this->in_x2 = in_x2;
  this->in_y2 = in_y2;
  this->out_x1 = out_x1;
  this->out_y1 = out_y1;
  this->out_x2 = out_x2;
  this->out_y2 = out_y2;
}

// Pointers are copied as they are, so frames, keyframes and the plugin client stay shared with the
// sender and must live until the command is handled. A field added to the command must be added
// here too, or its value is lost in the copy.
void Zoririvi3DCommand::copy_from(GX_SynchronousCommand *command) {
  Zoririvi3DCommand *that = (Zoririvi3DCommand *)command;
  canvas = that->canvas;
  is_cleared = that->is_cleared;
  in_x1 = that->in_x1;
  in_y1 = that->in_y1;
  in_x2 = that->in_x2;
  in_y2 = that->in_y2;
  out_x1 = that->out_x1;
  out_y1 = that->out_y1;
  out_x2 = that->out_x2;
  out_y2 = that->out_y2;
  alpha = that->alpha;
  mode = that->mode;
  interpolation = that->interpolation;
  input = that->input;
  want_texture = that->want_texture;
  start_position = that->start_position;
  keyframe_set = that->keyframe_set;
  keyframe = that->keyframe;
  default_auto = that->default_auto;
  plugin_client = that->plugin_client;
  GX_SynchronousCommand::copy_from(command);
}

Zoririvi3D::Zoririvi3D(MWindow *mwindow)
    : mwindow(mwindow), scratch_texture(nullptr), target_w(0), target_h(0), loop_running(0) {}

// The flag brackets the base loop, letting running() tell a server that is serving commands from
// one merely constructed.
void Zoririvi3D::run() {
  loop_running = 1;
  GX_Synchronous::run();
  loop_running = 0;
}

Zoririvi3D::~Zoririvi3D() { delete scratch_texture; }

// The objects made here must be Zoririvi3DCommand, since copy_from and handle_command cast to that
// type without a check.
GX_SynchronousCommand *Zoririvi3D::new_command() { return new Zoririvi3DCommand; }

// Dispatches by code to the method that does the work; a code without a case is ignored.
void Zoririvi3D::handle_command(GX_SynchronousCommand *command) {
  Zoririvi3DCommand *record = (Zoririvi3DCommand *)command;
  switch (command->command) {
    case Zoririvi3DCommand::WRITE_BUFFER: write_buffer_sync(record); break;
    case Zoririvi3DCommand::CLEAR_OUTPUT: clear_output_sync(record); break;
    case Zoririvi3DCommand::OVERLAY: overlay_sync(record); break;
    case Zoririvi3DCommand::DO_FADE: do_fade_sync(record); break;
    case Zoririvi3DCommand::DO_MASK: do_mask_sync(record); break;
    case Zoririvi3DCommand::PLUGIN: run_plugin_sync(record); break;
    case Zoririvi3DCommand::CLEAR_INPUT: clear_input_sync(record); break;
    case Zoririvi3DCommand::DO_CAMERA: do_camera_sync(record); break;
    case Zoririvi3DCommand::COPY_FROM: copy_from_sync(record); break;
  }
}

// Gives null when the registered synchronous object is of another class, when there is none, or
// when its loop is not running.
Zoririvi3D *Zoririvi3D::running() {
  Zoririvi3D *server = dynamic_cast<Zoririvi3D *>(GX_WindowBase::get_synchronous());
  return server && server->loop_running ? server : nullptr;
}

// The answer of the first probe, -1 before it.
static int probed_pbuffers = -1;
// Guards probed_pbuffers and is held during the probe itself, so threads asking at the same time
// cause a single probe.
static std::mutex probe_lock;

// Forgets the answer, so the next pbuffers_available call probes afresh and sees a changed
// environment variable or display.
void Zoririvi3D::reset_probe() {
  std::lock_guard<std::mutex> lock(probe_lock);
  probed_pbuffers = -1;
}

static int probe_pbuffers(Display *display) {
  const char *forced = getenv("VIZAVUV_NO_PBUFFERS");
  // Only the exact value "1" switches pbuffers off; "0", "yes" or an empty string leave the probe
  // to decide.
  if (forced && !strcmp(forced, "1")) return 0;
  if (!display) return 0;
  int error_base = 0, event_base = 0, major = 0, minor = 0;
  if (!glXQueryExtension(display, &error_base, &event_base)) return 0;
  if (!glXQueryVersion(display, &major, &minor)) return 0;
  // Framebuffer configs and pbuffers belong to GLX from 1.3 on, so 1.2 is refused while 1.3, 1.4
  // and a 2.0 would pass.
  if (major < 1 || (major == 1 && minor < 3)) return 0;
  // Name and value pairs ended by None. The colour sizes are minimums, so deeper configs match as
  // well.
  int attributes[] = {GLX_RENDER_TYPE,
                      GLX_RGBA_BIT,
                      GLX_DRAWABLE_TYPE,
                      GLX_PBUFFER_BIT,
                      GLX_RED_SIZE,
                      8,
                      GLX_GREEN_SIZE,
                      8,
                      GLX_BLUE_SIZE,
                      8,
                      None};
  int total = 0;
  GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &total);
  // Only the count matters here, but the array was allocated for the caller and must be released
  // with XFree.
  if (configs) XFree(configs);
  return total > 0;
}

// The first answer serves every later call, whichever display that call passes, until reset_probe.
// The notice is therefore printed once per failed probe rather than once per call.
int Zoririvi3D::pbuffers_available(Display *display) {
  std::lock_guard<std::mutex> lock(probe_lock);
  if (probed_pbuffers < 0) {
    probed_pbuffers = probe_pbuffers(display);
    if (!probed_pbuffers)
      fprintf(stderr,
              "OpenGL playback needs GLX pbuffers, which this display lacks: "
              "frames are composited in software and shown through X11.\n");
  }
  return probed_pbuffers;
}

// Requests.

void Zoririvi3D::write_buffer(VideoCanvas *canvas, VFrame *frame, float in_x1, float in_y1,
                              float in_x2, float in_y2, float out_x1, float out_y1, float out_x2,
                              float out_y2, int is_cleared) {
  Zoririvi3DCommand command(Zoririvi3DCommand::WRITE_BUFFER, canvas);
  command.frame = frame;
  command.set_areas(in_x1, in_y1, in_x2, in_y2, out_x1, out_y1, out_x2, out_y2);
  // Tells draw_output whether the target was cleared beforehand; if it is 0, draw_output clears
  // before drawing.
  command.is_cleared = is_cleared;
  send_command(&command);
}

void Zoririvi3D::clear_output(VideoCanvas *canvas, VFrame *frame) {
  Zoririvi3DCommand command(Zoririvi3DCommand::CLEAR_OUTPUT, canvas);
  command.frame = frame;
  send_command(&command);
}

void Zoririvi3D::overlay(VideoCanvas *canvas, VFrame *input, float in_x1, float in_y1, float in_x2,
                         float in_y2, float out_x1, float out_y1, float out_x2, float out_y2,
                         float alpha, int mode, int interpolation, VFrame *output) {
  Zoririvi3DCommand command(Zoririvi3DCommand::OVERLAY, canvas);
  // In requests with two frames, frame is the destination and input the source.
  command.frame = output;
  command.input = input;
  command.set_areas(in_x1, in_y1, in_x2, in_y2, out_x1, out_y1, out_x2, out_y2);
  command.alpha = alpha;
  command.mode = mode;
  command.interpolation = interpolation;
  send_command(&command);
}

void Zoririvi3D::do_fade(VideoCanvas *canvas, VFrame *frame, float fade) {
  Zoririvi3DCommand command(Zoririvi3DCommand::DO_FADE, canvas);
  command.frame = frame;
  // The fade factor travels in the alpha field, where do_fade_sync picks it up.
  command.alpha = fade;
  send_command(&command);
}

void Zoririvi3D::do_mask(VideoCanvas *canvas, VFrame *frame, int64_t start_position,
                         MaskAutos *keyframe_set, MaskAuto *keyframe, MaskAuto *default_auto) {
  Zoririvi3DCommand command(Zoririvi3DCommand::DO_MASK, canvas);
  command.frame = frame;
  // The position and the three keyframe pointers are passed along without being read here.
  command.start_position = start_position;
  command.keyframe_set = keyframe_set;
  command.keyframe = keyframe;
  command.default_auto = default_auto;
  send_command(&command);
}

int Zoririvi3D::run_plugin(VideoCanvas *canvas, PluginClient *client) {
  Zoririvi3DCommand command(Zoririvi3DCommand::PLUGIN, canvas);
  command.plugin_client = client;
  // Unlike the other requests, this one passes on what send_command returns; run_plugin_sync
  // stores the plugin's answer in the command's result.
  return send_command(&command);
}

void Zoririvi3D::clear_input(VideoCanvas *canvas, VFrame *frame) {
  Zoririvi3DCommand command(Zoririvi3DCommand::CLEAR_INPUT, canvas);
  command.frame = frame;
  send_command(&command);
}

void Zoririvi3D::do_camera(VideoCanvas *canvas, VFrame *output, VFrame *input, float in_x1,
                           float in_y1, float in_x2, float in_y2, float out_x1, float out_y1,
                           float out_x2, float out_y2) {
  Zoririvi3DCommand command(Zoririvi3DCommand::DO_CAMERA, canvas);
  command.frame = output;
  command.input = input;
  command.set_areas(in_x1, in_y1, in_x2, in_y2, out_x1, out_y1, out_x2, out_y2);
  send_command(&command);
}

void Zoririvi3D::copy_from(VideoCanvas *canvas, VFrame *dst, VFrame *src, int want_texture) {
  Zoririvi3DCommand command(Zoririvi3DCommand::COPY_FROM, canvas);
  command.frame = dst;
  command.input = src;
  // Chooses the kind of copy in copy_from_sync: nonzero fills the destination's texture, 0 reads
  // the pixels back into its memory.
  command.want_texture = want_texture;
  send_command(&command);
}

// On the OpenGL thread.

GX_WindowBase *Zoririvi3D::begin(Zoririvi3DCommand *command, const char *location) {
  // A null return means no lock is held, so the caller must leave without calling end. After any
  // other return, end is required.
  if (!command->canvas) return nullptr;
  command->canvas->lock_canvas(location);
  GX_WindowBase *window = command->canvas->get_canvas();
  if (!window) {
    // The canvas lock was needed to ask for the window and has to be given back here, as callers
    // skip end on null.
    command->canvas->unlock_canvas();
    return nullptr;
  }
  window->lock_window(location);
  window->enable_opengl();
  return window;
}

// Asks the canvas for the window again, which is allowed because the canvas lock from begin is
// still held, and releases the locks in reverse order. Call it only after begin returned a window.
void Zoririvi3D::end(Zoririvi3DCommand *command) {
  GX_WindowBase *window = command->canvas->get_canvas();
  if (window) window->unlock_window();
  command->canvas->unlock_canvas();
}

int Zoririvi3D::bring_to_texture(VFrame *frame) {
  // Read before to_texture, which may change the state.
  int was_on_screen = frame->get_opengl_state() == VFrame::SCREEN;
  frame->to_texture();
  return was_on_screen;
}

void Zoririvi3D::write_buffer_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::write_buffer_sync");
  if (!window) return;
  window->update_video_cursor();
  VFrame *frame = command->frame;
  switch (frame ? frame->get_opengl_state() : 0) {
    case VFrame::TEXTURE: draw_output(command, window); break;
    case VFrame::SCREEN:
      // The picture was composed in the back buffer already.
      window->flip_opengl();
      break;
    case VFrame::RAM:
      // A picture in memory has to be uploaded first; from there on it is drawn like one that was
      // already a texture.
      frame->to_texture();
      draw_output(command, window);
      break;
    default: printf("Zoririvi3D::write_buffer_sync unknown state\n"); break;
  }
  end(command);
}

// Clears whatever drawable is current, so the caller must select it beforehand. The remembered
// target size is the window's even if a frame's drawable is being cleared.
void Zoririvi3D::init_frame(GX_WindowBase *window) {
  target_w = window->get_w();
  target_h = window->get_h();
  glClearColor(0.0, 0.0, 0.0, 0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Zoririvi3D::draw_output(Zoririvi3DCommand *command, GX_WindowBase *window) {
  VFrame *frame = command->frame;
  // A negative id means there is no texture to draw; returning before the flip leaves the window's
  // picture as it is.
  if (frame->get_texture_id() < 0) return;
  target_w = window->get_w();
  target_h = window->get_h();
  VFrame::init_screen(target_w, target_h);
  // A target cleared earlier may already hold drawing, which a second clear would wipe out.
  if (!command->is_cleared) init_frame(window);

  glColor4f(1, 1, 1, 1);
  frame->bind_texture(0);
  unsigned int program = 0;
  // Only the two 8-bit YUV models need converting; for others program stays 0 and the texture is
  // drawn without a shader.
  if (frame->get_color_model() == GX_YUV888)
    program = VFrame::make_shader(0, zoririvi3d_shaders::yuv_to_rgb, (char *)0);
  else if (frame->get_color_model() == GX_YUVA8888)
    program = VFrame::make_shader(0, zoririvi3d_shaders::yuva_to_rgba, (char *)0);
  if (program) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
  }
  if (cmodel_components(frame->get_color_model()) == 4) {
    glEnable(GL_BLEND);
    // Lays the picture over the cleared background by its own alpha: a texel of 0.8 with alpha 0.5
    // over black shows as 0.4.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  frame->draw_texture(command->in_x1, command->in_y1, command->in_x2, command->in_y2,
                      command->out_x1, command->out_y1, command->out_x2, command->out_y2, 1);
  // Program and blending are global to the context, so they are switched off again before they can
  // affect the next drawing.
  glUseProgram(0);
  glDisable(GL_BLEND);
  window->flip_opengl();
}

void Zoririvi3D::clear_output_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::clear_output_sync");
  if (!window) return;
  // With a frame, its own drawable is selected in place of the window's, and init_frame then
  // clears that one.
  if (command->frame) command->frame->enable_opengl();
  init_frame(window);
  end(command);
}

// Fades a frame in place: its picture is brought into a texture, then drawn back over the frame's
// own drawable with the fade applied. The texture must be ready before drawing starts, since
// source and destination are the same frame.
void Zoririvi3D::do_fade_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::do_fade_sync");
  if (!window) return;
  VFrame *frame = command->frame;
  bring_to_texture(frame);
  frame->enable_opengl();
  frame->init_screen();
  frame->bind_texture(0);
  glDisable(GL_BLEND);
  float fade = command->alpha;
  unsigned int program = 0;
  switch (frame->get_color_model()) {
    case GX_RGB888:
    case GX_RGB_FLOAT:
      // The texel times the colour: source alpha is 1.
      glEnable(GL_BLEND);
      // The zero factor discards the old content, so the result is the faded texel alone: 0.8 at a
      // fade of 0.25 becomes 0.2.
      glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
      glColor4f(fade, fade, fade, 1);
      break;
    case GX_RGBA8888:
    case GX_YUVA8888:
    case GX_RGBA_FLOAT:
      program = VFrame::make_shader(0, zoririvi3d_shaders::fade_rgba, (char *)0);
      break;
    case GX_YUV888:
      // Plain scaling as for RGB would pull chroma towards 0 instead of its neutral middle, so YUV
      // has a program of its own.
      program = VFrame::make_shader(0, zoririvi3d_shaders::fade_yuv, (char *)0);
      break;
    default: glColor4f(1, 1, 1, 1); break;
  }
  if (program) {
    glColor4f(1, 1, 1, 1);
    // Uniforms are set on the program in use, so this has to come before the glUniform calls.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glUniform1f(glGetUniformLocation(program, "alpha"), fade);
  }
  frame->draw_texture(0);
  // The faded picture now lies in the drawable and the texture still holds the unfaded one, so
  // later steps must start from the drawable.
  frame->set_opengl_state(VFrame::SCREEN);
  glUseProgram(0);
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);
  end(command);
}

void Zoririvi3D::run_plugin_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::run_plugin_sync");
  if (!window) return;
  PluginVClient *client = dynamic_cast<PluginVClient *>(command->plugin_client);
  // The plugin draws with the canvas and window locks held. A client that is not a PluginVClient
  // is skipped and leaves result untouched.
  if (client) command->result = client->handle_opengl();
  end(command);
}

void Zoririvi3D::clear_input_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::clear_input_sync");
  if (!window) return;
  command->frame->enable_opengl();
  command->frame->clear_pbuffer();
  // The cleared drawable is now the frame's picture; without this, a later step could use an old
  // texture or memory copy.
  command->frame->set_opengl_state(VFrame::SCREEN);
  end(command);
}

void Zoririvi3D::do_camera_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::do_camera_sync");
  if (!window) return;
  VFrame *output = command->frame;
  VFrame *input = command->input;
  // Done before the output is selected, so that any drawable switch during the upload cannot
  // redirect the drawing below.
  bring_to_texture(input);
  output->enable_opengl();
  output->init_screen();
  output->clear_pbuffer();
  glColor4f(1, 1, 1, 1);
  input->bind_texture(0);
  float h = output->get_h();
  // OpenGL counts rows from the bottom, so the y values are turned over: the input edges swap
  // places and the output edges are subtracted from the height. With h 480, out_y1 100 and out_y2
  // 300 are passed as 380 and 180.
  input->draw_texture(command->in_x1, command->in_y2, command->in_x2, command->in_y1,
                      command->out_x1, h - command->out_y1, command->out_x2, h - command->out_y2,
                      0);
  output->set_opengl_state(VFrame::SCREEN);
  end(command);
}

// Copies a picture from the source's drawable into the destination's texture or memory. The source
// must be in SCREEN state, both sizes must match and the width must be a multiple of 4; otherwise
// a message is printed and the destination stays as it was.
void Zoririvi3D::copy_from_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::copy_from_sync");
  if (!window) return;
  VFrame *src = command->input;
  VFrame *dst = command->frame;
  if (src->get_opengl_state() != VFrame::SCREEN || src->get_w() != dst->get_w() ||
      src->get_h() != dst->get_h()) {
    printf(
        "Zoririvi3D::copy_from_sync: invalid formats opengl_state=%d %dx%d -> "
        "%dx%d\n",
        src->get_opengl_state(), src->get_w(), src->get_h(), dst->get_w(), dst->get_h());
  } else if (src->get_w() % 4) {
    // A width of 722 ends here, for example, as it leaves a remainder of 2.
    printf(
        "Zoririvi3D::copy_from_sync: w=%d not supported because it is not "
        "divisible by 4.\n",
        src->get_w());
  } else if (command->want_texture) {
    // The copy reads the current drawable into the destination's texture,
    // which needs a pixel buffer of the destination's own.
    dst->create_pbuffer();
    // Selected after create_pbuffer so that the source, not the new buffer, is the drawable being
    // read.
    src->enable_opengl();
    dst->screen_to_texture(-1, -1, -1, -1);
    dst->set_opengl_state(VFrame::TEXTURE);
  } else if (dst->get_color_model() == GX_RGB888) {
    src->enable_opengl();
    // The default alignment of 4 would pad rows whose byte length is not a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL wants the row length in pixels, and RGB888 takes 3 bytes for each: 2160 bytes per
    // line give 720.
    glPixelStorei(GL_PACK_ROW_LENGTH, dst->get_bytes_per_line() / 3);
    glReadBuffer(GL_BACK);
    // All rows are written in one go from the first row's address, so the rows must lie one after
    // another in memory.
    glReadPixels(0, 0, src->get_w(), src->get_h(), GL_RGB, GL_UNSIGNED_BYTE, dst->get_rows()[0]);
    // Back to 0, which makes later reads take the row length from their own width.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // glReadPixels delivers the bottom row first, while the frame's rows in memory start at the
    // top.
    dst->flip_vert();
    dst->set_opengl_state(VFrame::RAM);
  }
  end(command);
}
