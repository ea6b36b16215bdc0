/*
 * Wraps libdecor for windows that frame themselves. NewDecorator starts one context per
 * connection, with a handler that prints libdecor's errors. TFrame decorates one surface: each
 * configure goes to the Configure event, and the size the window answers is committed along with
 * that configuration. Once the first configure has been handled, Resize commits sizes the window
 * changes by itself. FWidth and FHeight remember the last commit so equal sizes are not sent
 * again.
 */
#include <kalot/vcl/platform/wayland/WaylandDecoration.h>

#include <libdecor.h>

#include <cerrno>
#include <cstdio>

namespace vcl::wayland {

namespace {

// Made field by field: the structures end in reserved fields.
libdecor_interface DecoratorEvents = [] {
  libdecor_interface Events{};
  // Errors are only printed, with the program's short name; the frames carry on as libdecor leaves
  // them.
  Events.error = [](libdecor*, libdecor_error, const char* Message) {
    std::fprintf(stderr, "%s: window frames: %s\n", program_invocation_short_name, Message);
  };
  return Events;
}();

}  // namespace

libdecor_frame_interface TFrame::Interface = [] {
  libdecor_frame_interface Events{};
  // Configure takes Width and Height by reference, so whatever it leaves in them is what gets
  // committed with this configuration. A configuration without a content size reaches it as 0 x 0,
  // the window's choice.
  Events.configure = [](libdecor_frame* Frame, libdecor_configuration* Configuration, void* Data) {
    auto* Self = static_cast<TFrame*>(Data);
    int Width = 0, Height = 0;
    if (!libdecor_configuration_get_content_size(Configuration, Frame, &Width, &Height)) Width = Height = 0;
    if (Self->FEvents.Configure) Self->FEvents.Configure(Width, Height);
    // This is set only after Configure returns, so a Resize made from inside Configure does not
    // commit. The commit below carries the configuration instead.
    Self->FConfigured = true;
    Self->Commit(Width, Height, Configuration);
  };
  Events.close = [](libdecor_frame*, void* Data) {
    if (auto& Close = static_cast<TFrame*>(Data)->FEvents.Close) Close();
  };
  // Our surface has no synchronised subsurfaces of its own: its commits are its frames.
  Events.commit = [](libdecor_frame*, void*) {};
  Events.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
  return Events;
}();

libdecor* NewDecorator(wl_display* Display) { return libdecor_new(Display, &DecoratorEvents); }

void FreeDecorator(libdecor* Context) {
  if (Context) libdecor_unref(Context);
}

TFrame::TFrame(libdecor* Context, wl_surface* Surface, const std::string& Title, const std::string& AppId,
               TEvents Events)
    : FFrame(libdecor_decorate(Context, Surface, &Interface, this)), FEvents(std::move(Events)) {
  libdecor_frame_set_title(FFrame, Title.c_str());
  libdecor_frame_set_app_id(FFrame, AppId.c_str());
}

TFrame::~TFrame() { libdecor_frame_unref(FFrame); }

void TFrame::SetTitle(const std::string& Title) { libdecor_frame_set_title(FFrame, Title.c_str()); }

void TFrame::SetParent(TFrame& Parent) { libdecor_frame_set_parent(FFrame, Parent.FFrame); }

// Equal least and greatest sizes pin the content at Width x Height, and 0 x 0 sets both to no
// limit. Resizing and fullscreen are taken away only when both are positive, so 300 x 0 keeps
// them.
void TFrame::SetSizeLimits(int Width, int Height) {
  libdecor_frame_set_min_content_size(FFrame, Width, Height);
  libdecor_frame_set_max_content_size(FFrame, Width, Height);
  // A fixed size can be neither maximised nor resized.
  if (Width > 0 && Height > 0)
    libdecor_frame_unset_capabilities(FFrame,
                                      libdecor_capabilities(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  else
    libdecor_frame_set_capabilities(FFrame, libdecor_capabilities(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
}

void TFrame::Resize(int Width, int Height) {
  // Before the first configure, the configure's answer gives the size.
  if (FConfigured && (Width != FWidth || Height != FHeight)) Commit(Width, Height, nullptr);
}

void TFrame::Map() { libdecor_frame_map(FFrame); }

xdg_surface* TFrame::XdgSurface() const { return libdecor_frame_get_xdg_surface(FFrame); }

// The state is needed only for this commit and is freed right after. A null configuration commits
// without answering a configure.
void TFrame::Commit(int Width, int Height, libdecor_configuration* Configuration) {
  FWidth = Width;
  FHeight = Height;
  libdecor_state* State = libdecor_state_new(Width, Height);
  libdecor_frame_commit(FFrame, State, Configuration);
  libdecor_state_free(State);
}

}  // namespace vcl::wayland
