// The two compositing commands of the OpenGL command server: laying a frame
// onto the canvas window or an output frame with a transfer mode, and
// applying a track's mask keyframes to a frame.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>
#include <stdio.h>

#include <array>
#include <vector>

#include "base/linklist.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/transfermodes.h"
#include "editor/compositing/zoririvi3d.h"
#include "editor/compositing/zoririvi3dshaders.h"
#include "editor/model/maskautos.h"
#include "toolkit/gxtexture.h"
#include "toolkit/gxwindowbase.h"

using namespace zoririvi3d_shaders;

namespace {

// A vertex the tessellator makes where outlines cross.
class Vertex : public ListItem<Vertex> {
 public:
  // The coordinates GLU gets back as the vertex pointer, so they must stay at one address until
  // the polygon has been drawn.
  double c[3];
};

// The vertices made during the running mask command; only the OpenGL
// thread touches it.
List<Vertex> *mask_vertices = nullptr;

// GLU's combine callback, called where two edges meet at a point that none of the given vertices
// covers. GLU holds on to the returned pointer and passes it to glVertex3dv later, so the vertex
// has to be on the heap. The old vertices and their weights are ignored because a mask vertex
// carries nothing but its position.
void mask_sync_callback(GLdouble coords[3], void *vertex_data[4], GLfloat weight[4],
                        void **out_data) {
  Vertex *vertex = new Vertex;
  if (mask_vertices) mask_vertices->append(vertex);
  vertex->c[0] = coords[0];
  vertex->c[1] = coords[1];
  vertex->c[2] = coords[2];
  *out_data = vertex->c;
}

// gluTessCallback takes each callback as a function without parameters; GLU calls it back with the
// arguments that belong to its kind.
typedef void (*TessCallback)();

}  // namespace

// Copies the destination drawn so far into scratch_texture on unit 1, because a blend stage cannot
// read the buffer it draws into. The destination must be current and target_w and target_h set
// before the call. Blending goes off since the shader mixes in the destination itself, and unit 0
// is active again on return.
void Zoririvi3D::enable_overlay_texture(VFrame *input) {
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE1);
  GX_Texture::new_texture(&scratch_texture, target_w, target_h, input->get_color_model());
  scratch_texture->bind(1);
  glReadBuffer(GL_BACK);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, target_w, target_h);
  glActiveTexture(GL_TEXTURE0);
}

void Zoririvi3D::overlay_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::overlay_sync");
  if (!window) return;
  window->update_video_cursor();
  VFrame *output = command->frame;
  VFrame *input = command->input;

  // Fetching the input can switch the drawing target, so this is called again after that to bring
  // the destination back.
  auto make_destination_current = [&] {
    if (output)
      output->enable_opengl();
    else
      window->enable_opengl();
  };
  if (output) {
    output->enable_opengl();
    output->set_opengl_state(VFrame::SCREEN);
    target_w = output->get_w();
    target_h = output->get_h();
  } else {
    target_w = window->get_w();
    target_h = window->get_h();
  }

  glColor4f(1, 1, 1, 1);
  switch (input->get_opengl_state()) {
    case VFrame::RAM:
    case VFrame::TEXTURE: input->to_texture(); break;
    // The picture is in the input's own pixel buffer, and reading it back moves the context away
    // from the destination set above. Without the second switch the overlay would be drawn into
    // the input.
    case VFrame::SCREEN:
      input->to_texture();
      make_destination_current();
      break;
    default: printf("Zoririvi3D::overlay_sync unknown state\n"); break;
  }

  VFrame::init_screen(target_w, target_h);
  input->bind_texture(0);

  // A null fetch leaves the fixed pipeline to draw the texture, which is enough for RGB input in
  // normal mode. YUV input needs a program in every mode.
  const char *fetch = nullptr;
  const char *blend = nullptr;
  if (input->get_color_model() == GX_YUV888)
    fetch = yuv_to_rgb;
  else if (input->get_color_model() == GX_YUVA8888)
    fetch = yuva_to_rgba;

  switch (command->mode) {
    case TRANSFER_NORMAL:
      // Colour by source alpha; alpha the larger of the two, as the
      // software engines keep it.
      glEnable(GL_BLEND);
      // GL_MAX ignores the blend factors, so the two GL_ONE have no effect. Source alpha 0.25 over
      // destination alpha 0.5 gives a quarter source and three quarters destination colour, and
      // alpha stays 0.5.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
      glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
      break;
    case TRANSFER_ADDITION:
    case TRANSFER_SUBTRACT:
    case TRANSFER_MULTIPLY:
    case TRANSFER_DIVIDE:
    case TRANSFER_MAX:
      enable_overlay_texture(input);
      if (!fetch) fetch = plain_fetch;
      blend = command->mode == TRANSFER_ADDITION   ? blend_addition
              : command->mode == TRANSFER_SUBTRACT ? blend_subtract
              : command->mode == TRANSFER_MULTIPLY ? blend_multiply
              : command->mode == TRANSFER_DIVIDE   ? blend_divide
                                                   : blend_max;
      break;
    case TRANSFER_REPLACE:
      glDisable(GL_BLEND);
      // Without blending, alpha would have no effect on the colour, so the shader multiplies it
      // in: red 0.8 at alpha 0.5 is stored as 0.4. Three-component input has no alpha and skips
      // this.
      if (input->get_texture_components() == 4) {
        if (!fetch) fetch = plain_fetch;
        blend = premultiply;
      }
      break;
  }

  if (fetch) {
    // The null pointer ends the list of stages, so a null blend ends it right after fetch. The
    // cast matters because a bare 0 would travel through the variable arguments as an int.
    unsigned int program = VFrame::make_shader(0, fetch, blend, (char *)0);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    // Programs without a tex2 uniform give location -1, which OpenGL ignores.
    glUniform1i(glGetUniformLocation(program, "tex2"), 1);
    // Set here for the canvas-reading modes. The stage divides pixel coordinates by the texture's
    // size, which may exceed the frame's: in a texture 1024 wide, pixel 360 is at about 0.35.
    if (scratch_texture)
      glUniform2f(glGetUniformLocation(program, "tex2_dimensions"),
                  (float)scratch_texture->get_texture_w(), (float)scratch_texture->get_texture_h());
  }

  input->draw_texture(command->in_x1, command->in_y1, command->in_x2, command->in_y2,
                      command->out_x1, command->out_y1, command->out_x2, command->out_y2, 1);

  glUseProgram(0);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  // The copy fits this destination's size and the input's colour model only, so it does not
  // outlive the command.
  if (scratch_texture) {
    delete scratch_texture;
    scratch_texture = nullptr;
  }
  glActiveTexture(GL_TEXTURE1);
  glDisable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  end(command);
}

// Bounds the second derivative 6at + 2b on each axis and takes the larger bound m. A chord over a
// step of 1/n strays at most m / (8 n^2) from the curve, so n = sqrt(m / 8) keeps each axis within
// about one pixel. For (0,0), (0,60), (60,60), (60,0), m is 1080 and the result is 11. Handles of
// zero length make a straight line, one step.
int Zoririvi3D::segment_steps(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                              float y3) {
  if (x1 == x0 && y1 == y0 && x2 == x3 && y2 == y3) return 1;
  float ax = x3 - 3 * x2 + 3 * x1 - x0;
  float bx = 3 * x2 - 6 * x1 + 3 * x0;
  float ay = y3 - 3 * y2 + 3 * y1 - y0;
  float by = 3 * y2 - 6 * y1 + 3 * y0;
  float mx = fabsf(6 * ax) + fabsf(2 * bx);
  float my = fabsf(6 * ay) + fabsf(2 * by);
  float m = mx > my ? mx : my;
  if (m <= 8) return 1;
  return (int)(1 / sqrtf(8 / m));
}

void Zoririvi3D::do_mask_sync(Zoririvi3DCommand *command) {
  GX_WindowBase *window = begin(command, "Zoririvi3D::do_mask_sync");
  if (!window) return;
  VFrame *frame = command->frame;
  MaskAuto *keyframe = command->keyframe;
  MaskAutos *keyframes = command->keyframe_set;
  // begin() has taken the locks, so this exit must pass through end() as well.
  if (!frame || !keyframe || !keyframes) {
    end(command);
    return;
  }

  // The picture has to be in its texture first, because the mask is drawn over it in the frame's
  // own buffer.
  frame->to_texture();
  frame->enable_opengl();
  int w = frame->get_w(), h = frame->get_h();
  VFrame::init_screen(w, h);
  glActiveTexture(GL_TEXTURE1);
  glDisable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);

  int mode = command->default_auto ? command->default_auto->mode : MASK_MODE_MULTIPLY;
  float value = keyframe->value / 100.0f;
  // The buffer becomes a grey mask that later multiplies the frame. At value 75, multiply mode
  // gives 0.75 inside the outlines and 0 outside; the other mode gives 0.25 inside and 1 outside.
  if (mode == MASK_MODE_MULTIPLY) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(value, value, value, 1);
  } else {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1 - value, 1 - value, 1 - value, 1);
  }

  float scale = keyframe->feather + 1;
  // Written as a negated test so that NaN ends up at 1 too.
  if (!(scale >= 1)) scale = 1;
  int total_submasks = keyframes->total_submasks(command->start_position, 0);

  List<Vertex> vertices;
  mask_vertices = &vertices;
  GLUtesselator *tesselator = gluNewTess();
  // Where an outline crosses itself, areas enclosed twice become holes. Each submask is a polygon
  // of its own, so this does not apply between submasks.
  gluTessProperty(tesselator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessCallback(tesselator, GLU_TESS_BEGIN, (TessCallback)glBegin);
  gluTessCallback(tesselator, GLU_TESS_VERTEX, (TessCallback)glVertex3dv);
  gluTessCallback(tesselator, GLU_TESS_END, (TessCallback)glEnd);
  gluTessCallback(tesselator, GLU_TESS_COMBINE, (TessCallback)mask_sync_callback);

  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  for (int k = 0; k < total_submasks; k++) {
    ArrayList<MaskPoint *> points;
    keyframes->get_points(&points, k, command->start_position, 0);
    // The tessellator keeps pointers to the coordinates until the polygon
    // ends.
    std::vector<std::array<double, 3>> coords;
    // Each segment adds its points from t = 1/steps to 1; its start is the end of the segment
    // before. The modulo closes the outline, and with no points the loop body never divides by
    // zero.
    for (int i = 0; i < points.total; i++) {
      MaskPoint *p = points.values[i];
      MaskPoint *q = points.values[(i + 1) % points.total];
      float x0 = p->x, y0 = p->y;
      float x1 = p->x + p->out_x, y1 = p->y + p->out_y;
      float x2 = q->x + q->in_x, y2 = q->y + q->in_y;
      float x3 = q->x, y3 = q->y;
      int steps = segment_steps(x0, y0, x1, y1, x2, y2, x3, y3);
      for (int j = 1; j <= steps; j++) {
        float t = (float)j / steps;
        float x, y;
        if (steps == 1) {
          x = x3;
          y = y3;
        } else {
          float ax = x3 - 3 * x2 + 3 * x1 - x0, bx = 3 * x2 - 6 * x1 + 3 * x0;
          float cx = 3 * x1 - 3 * x0;
          float ay = y3 - 3 * y2 + 3 * y1 - y0, by = 3 * y2 - 6 * y1 + 3 * y0;
          float cy = 3 * y1 - 3 * y0;
          x = ((ax * t + bx) * t + cx) * t + x0;
          y = ((ay * t + by) * t + cy) * t + y0;
        }
        // Dividing by scale shrinks the mask; stretching it back over the frame is what softens
        // its edge.
        coords.push_back({x / scale, y / scale - h, 0});
      }
    }
    if (coords.size() >= 3) {
      gluTessBeginPolygon(tesselator, nullptr);
      gluTessBeginContour(tesselator);
      // All points are in the vector before the first pointer is handed out, as a later push_back
      // could move them.
      for (std::array<double, 3> &c : coords) gluTessVertex(tesselator, c.data(), c.data());
      gluTessEndContour(tesselator);
      gluTessEndPolygon(tesselator);
    }
    points.remove_all_objects();
  }
  glEndList();
  glCallList(list);
  glDeleteLists(list, 1);
  gluDeleteTess(tesselator);
  mask_vertices = nullptr;

  glColor4f(1, 1, 1, 1);
  glActiveTexture(GL_TEXTURE1);
  GX_Texture::new_texture(&scratch_texture, w, h, frame->get_color_model());
  scratch_texture->bind(1);
  // Only the shrunken mask is copied, with two pixels to spare: width 720 and feather 3 give scale
  // 4 and 182 columns.
  int copy_w = (int)(w / scale + 2), copy_h = (int)(h / scale + 2);
  if (copy_w > w) copy_w = w;
  if (copy_h > h) copy_h = h;
  glReadBuffer(GL_BACK);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, copy_w, copy_h);
  glActiveTexture(GL_TEXTURE0);

  frame->bind_texture(0);
  unsigned int program = 0;
  // With alpha, the mask scales alpha alone; without it, the colour fades to black, and for YUV
  // the chroma moves to neutral.
  switch (scratch_texture->get_texture_components()) {
    case 3:
      program = VFrame::make_shader(0, frame->get_color_model() == GX_YUV888 ? mask_yuv : mask_rgb,
                                    (char *)0);
      break;
    case 4: program = VFrame::make_shader(0, mask_alpha, (char *)0); break;
  }
  if (program) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glUniform1i(glGetUniformLocation(program, "tex1"), 1);
    glUniform1f(glGetUniformLocation(program, "scale"), scale);
  }
  frame->draw_texture(0, 0, w, h, 0, 0, w, h, 0);
  // The masked picture is now in the pixel buffer while the texture still holds the unmasked one.
  frame->set_opengl_state(VFrame::SCREEN);

  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glDisable(GL_TEXTURE_2D);
  delete scratch_texture;
  scratch_texture = nullptr;
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  window->enable_opengl();
  end(command);
}
