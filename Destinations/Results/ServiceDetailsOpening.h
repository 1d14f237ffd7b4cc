#pragma once

#include <memory>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace lumora {

class PrintableContent;
class Service;

// The details screen a chosen service opens, made by name and handed the
// service with the content it takes: the Wi-Fi printer details for a
// printer of the local network (the plain details would record a finished
// job for a printer that printed nothing), the service details for any
// other. Main thread only.
std::shared_ptr<platform::ViewController> makeServiceDetailsScreen(
    const std::shared_ptr<Service>& service, std::vector<std::shared_ptr<PrintableContent>> content);

}  // namespace lumora
