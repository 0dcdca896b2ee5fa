#include "run.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "app_context.hpp"
#include "dodozir_avezedi_vid/listings.hpp"
#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "platform/env.hpp"
#include "webview_shell/gtk/shell.hpp"

namespace dodozir_avezedi_vid {
namespace {

// Nothing runs after the loop: worker tasks still running are abandoned, and no static destructor
// may race them.
[[noreturn]] void end(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

// The switch is read here, before GTK or GApplication could see (and refuse) it.
bool read_automation_switch(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") {
      automation = true;
    } else {
      std::fprintf(stderr, "usage: tarnivo-veldric [--automation]\n");
      end(2);
    }
  }
  return automation;
}

// The commands see the test variables (TARNIVO_TEST_*) only under the test switch.
platform::env::Lookup command_environment(platform::env::Lookup env, bool automation) {
  if (automation) return env;
  return [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    if (name.starts_with("TARNIVO_TEST_")) return std::nullopt;
    return env(name);
  };
}

// The page asks for the library's listings as soon as it is up; what they take from the carried
// texts is worked out meanwhile on a thread of its own, so that the window's thread does not. When
// no thread can be had, the first listing works it out.
void prepare_listings_aside() {
  try {
    std::thread(prepare_carried_listings).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

void run(int argc, char** argv) {
  const bool automation = read_automation_switch(argc, argv);
  // Lives until the process ends: worker tasks hold on to its runtime and state registry.
  auto* builder = new webview_shell::Builder();
  const platform::env::Lookup env = platform::env::process_environment();
  const std::filesystem::path root = resolve_data_root(env);
  builder->dialog_plugin()
      .setup([root, commands = command_environment(env, automation)](webview_shell::StateRegistry& states) {
        prepare_listings_aside();
        return startup_hook(root, commands, states);
      })
      .invoke_handler(route);

  const auto context = application_context();
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during its creation (%s)\n",
                 context.error().c_str());
    end(101);
  }
  std::error_code ignored;
  const webview_shell::RunOptions options{
      .automation = automation,
      .website_data_dir = std::filesystem::absolute(root / "webview", ignored),
      .env = env,
  };
  if (auto ran = builder->run(*context, options); !ran) {
    std::fprintf(stderr, "error while running %s: %s\n", product_name, ran.error().c_str());
    end(101);
  }
  end(0);
}

}  // namespace dodozir_avezedi_vid
