// The licence notices shown in the Settings dialog. The dialog imports this module only when the
// licences view is opened, so the build keeps it in a chunk of its own.

const MIT = `Permission is hereby granted, free of charge, to any person obtaining a copy of this software and
associated documentation files (the "Software"), to deal in the Software without restriction, including
without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the
following conditions:

The above copyright notice and this permission notice shall be included in all copies or substantial
portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT
LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO
EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER
IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE
USE OR OTHER DEALINGS IN THE SOFTWARE.`;

const components: [name: string, license: string][] = [
  ["react, react-dom, scheduler", "MIT"],
  ["@antv/x6, @antv/x6-plugin-selection, @antv/x6-plugin-snapline", "MIT"],
  ["elkjs", "EPL-2.0"],
  ["nlohmann/json", "MIT"],
  ["DuckDB", "MIT"],
];

const sections = components.map(
  ([name, license]) => `## ${name}\n\nLicense: ${license}. Copyright the component's authors.\n`,
);

export default `# Third-party notices

The following open source components are redistributed with Tarnivo Veldric and its companion
applications.

${sections.join("\n")}
## MIT License

${MIT}

## Eclipse Public License 2.0 (EPL-2.0)

elkjs is made available under the terms of the Eclipse Public License v. 2.0, available at
https://www.eclipse.org/legal/epl-2.0/. Its source code is available from
https://github.com/kieler/elkjs.
`;
