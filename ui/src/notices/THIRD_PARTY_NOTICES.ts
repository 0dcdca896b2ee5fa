// The licence notices shown in the Settings dialog. The dialog imports this module only when the
// licences view is opened, so the build keeps it in a chunk of its own. The build writes the text
// (ui/notices/notices-plugin.ts) from the packages that end up in the bundle; outside a build this
// stands in for it.

export default "# Third-party notices\n\nThe notices are written when the front end is built.\n";
