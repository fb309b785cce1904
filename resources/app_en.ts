<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>GraphDrawer</name>
    <message>
        <location filename="../plots/graphdrawer.cpp" line="+272"/>
        <source>ускорен</source>
        <translation>acceler</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>СКЗ виброускорения A [м/с2]</source>
        <translation>RMS vibroacceleration A [m/s2]</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>скорост</source>
        <translation>velocit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>СКЗ виброскорости V [мм/с]</source>
        <translation>RMS vibrovelocity V [mm/s]</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>перемещен</source>
        <translation>displac</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>СКЗ виброперемещения S [мкм]</source>
        <translation>RMS vibrodisplacement S [µm]</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Время T [с]</source>
        <translation>TIme T [s]</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ось X</source>
        <translation>Axis X</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ось Y</source>
        <translation>Axis Y</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ось Z</source>
        <translation>Axis Z</translation>
    </message>
    <message>
        <location line="+202"/>
        <source>Сохранить графики в .png</source>
        <translation>Save plots as .png</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Сохранить данные в .csv</source>
        <translation>Sava data as .csv</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Восстановить размер</source>
        <translation>Restore size</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Очистить график</source>
        <translation>Clear plot</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>График виброускорения [%1, %2].png</source>
        <translation>Vibroacceleration plot [%1, %2].png</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>График виброскорости [%1, %2].png</source>
        <translation>Vibrovelocity plot [%1, %2].png</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>График виброперемещения [%1, %2].png</source>
        <translation>Vibrodisplacement [%1, %2].png</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Текущие графики сохранены в папке Plots, находящейся в корневом пути программы.</source>
        <translation>Current graphs are saved in the Plots folder, which is located in the program&apos;s root path.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Vibroacceleration [%1, %2].csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vibrovelocity [%1, %2].csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vibrodisplacement [%1, %2].csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Измеряемые вибровеличины сохранены в папке Data, находящейся в корневом пути программы.</source>
        <translation>The measured vibration values are saved in the Data folder, which is located in the root path of the program.</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Успешно</source>
        <translation>Success</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Не удалось сохранить файл %1</source>
        <translation>Could not save file %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../mainwindow/mainwindow.cpp" line="+43"/>
        <location line="+37"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="+299"/>
        <source>О программе...</source>
        <translation>About software...</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow_dialogs.cpp" line="+17"/>
        <source>Справка по работе с графиками</source>
        <translation>Help on working with graphs</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Чтобы запустить процесс отрисовки графика, необходимо установить флажок в окне &quot;Отрисовка графика в реальном времени&quot;.

Для того, чтобы выбрать измеряемую величину, необходимо нажать на выпадающий список в левой части интерфейса.

Для того, чтобы отмасштабировать график по размаху сигнала, необходимо кликнуть правой кнопкой мыши (ПКМ) по окну с графиком и выбрать &quot;Восстановить размер&quot;.

Для того, чтобы отмасштабировать график по оси X или Y, необходимо зажать правую кнопку мыши (ПКМ) и сдвинуть мышь горизонтально (Ось X) или вертикально (Ось Y).

Для того, чтобы отмасштабировать график пропорционально по оси X и Y, необходимо воспользоваться колесом мыши.

Для того, чтобы сохранить изображение в формате .png, необходимо кликнуть правой кнопкой мыши (ПКМ) по окну с графиком и выбрать &quot;Сохранить изображение в .png&quot;.

Для того, чтобы сохранить данные в формате .csv, необходимо кликнуть правой кнопкой мыши (ПКМ) по окну с графиком и выбрать &quot;Сохранить данные в .csv&quot;.

Для того, чтобы очистить график, необходимо кликнуть правой кнопкой мыши (ПКМ) по окну с графиком и выбрать &quot;Очистить график&quot;.

</source>
        <translation>To start the process of drawing the graph, you need to check the box in the &quot;Graph drawing in real time&quot; window.

To select the measured value, you need to click on the drop-down list on the left side of the interface.

To scale the graph by the signal range, you need to right-click (RMB) on the graph window and select &quot;Restore size&quot;.

To scale the graph by the X or Y axis, you need to hold down the right mouse button (RMB) and move the mouse horizontally (X axis) or vertically (Y axis).

To scale the graph proportionally by the X and Y axis, you need to use the mouse wheel.

To save the image in .png format, you need to right-click (RMB) on the graph window and select &quot;Save image in .png&quot;.

To save data in .csv format, right-click on the chart window and select &quot;Save data in .csv&quot;.

To clear the chart, right-click on the chart window and select &quot;Clear chart&quot;.

</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>О программе РЗ40-Сервис</source>
        <translation>About RZ40-Service software</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>РЗ40-Сервис %1

Программа настройки и опроса прибора РЗ40</source>
        <translation>RZ40-Service %1

Setup and polling program for the RZ40 device</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Наименование
программного
обеспечения</source>
        <translation>Name
of
software</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Идентификационное
наименование ПО</source>
        <translation>Software
identification name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Номер версии
(идентификационный
номер) ПО</source>
        <translation>Version number
(identification
number) of the software</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Цифровой
идентификатор
ПО</source>
        <translation>Digital
ID
Software</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Встроенное ПО</source>
        <translation>Embedded software</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+2"/>
        <source>Не ниже </source>
        <translation>Not lower </translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Внешнее ПО</source>
        <translation>External software</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow_linesettings.cpp" line="+71"/>
        <source>Отключиться</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="+32"/>
        <source>Подключиться</source>
        <translation>Connect</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>300</source>
        <translation>300</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>600</source>
        <translation>600</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1200</source>
        <translation>1200</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>2400</source>
        <translation>2400</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>74880</source>
        <translation>74880</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>115200 (по умолчанию)</source>
        <translation>115200 (default)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>230400</source>
        <translation>230400</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>250000</source>
        <translation>250000</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>460800</source>
        <translation>460800</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>500000</source>
        <translation>500000</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>921600</source>
        <translation>921600</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1000000</source>
        <translation>1000000</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>2000000</source>
        <translation>2000000</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Пользовательская…</source>
        <translation>Custom...</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../mainwindow/mainwindow_uart.cpp" line="+336"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="-29"/>
        <source>Скорость обмена</source>
        <translation>Baudrate</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Количество битов данных</source>
        <translation>Data bits count</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>8 (по умолчанию)</source>
        <translation>8 (default)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Контроль четности</source>
        <translation>Parity</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Без контроля (по умолчанию)</source>
        <translation>No parity (default)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Четность</source>
        <translation>Even</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Нечетность</source>
        <translation>Odd</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Количество стоп битов</source>
        <translation>Stop bits count</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1 (по умолчанию)</source>
        <translation>1 (default)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1.5</source>
        <translation>1.5</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Протокол</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Modbus RTU (по умолчанию)</source>
        <translation>Modbus RTU (default)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>Своя скорость</source>
        <translation>Custom baudrate</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Введите Baudrate, бод:</source>
        <translation>Enter Baudrate, baud:</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow_modbus.cpp" line="+122"/>
        <source>Внимание - не найдена таблица регистров</source>
        <translation>Warning - register table not found</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Файл %1 не найден. Переустановите РЗ40-Сервис или добавьте таблицу.</source>
        <translation>File %1 not found. Reinstall RZ40-Service or add a table.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Ошибка чтения таблицы</source>
        <translation>Error reading table</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Не удалось вычислить диапазоны из %1</source>
        <translation>Unable to calculate ranges from %1</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Служебный регистр</source>
        <translation>Service register</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Код ошибки</source>
        <translation>Error code</translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+40"/>
        <source>Параметр %1</source>
        <translation>Parameter %1</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Файл с описанием регистров не найден, дальнейшая работа невозможна</source>
        <translation>File with register description not found, further work is impossible</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+23"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="+3"/>
        <location line="+5"/>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <location line="-23"/>
        <location line="+23"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="-5"/>
        <location line="+5"/>
        <source>Обозначение</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <location line="-23"/>
        <location line="+23"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="-5"/>
        <location line="+5"/>
        <source>Значение</source>
        <translation>Value</translation>
    </message>
    <message>
        <location line="-23"/>
        <location filename="../mainwindow/mainwindowform.cpp" line="-5"/>
        <source>Выбор</source>
        <translation>Selection</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>параметр</source>
        <translation>parameter</translation>
    </message>
    <message>
        <location line="+92"/>
        <source>Ошибка подключения: </source>
        <translation>Connection error: </translation>
    </message>
    <message>
        <location line="+103"/>
        <source>Ошибка чтения: </source>
        <translation>Ошибка чтения: </translation>
    </message>
    <message>
        <location line="-69"/>
        <source>Неверный адрес устройства: %1</source>
        <translation>Invalid device address: %1</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow.cpp" line="-11"/>
        <location filename="../mainwindow/mainwindow_modbus.cpp" line="+26"/>
        <source>Счетчик: %1/%2</source>
        <translation>Counter: %1/%2</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow_modbus.cpp" line="+47"/>
        <source>Ошибка чтения 3: ответ содержит %1 регистров вместо %2</source>
        <translation>Reading error 3: the reply holds %1 registers instead of %2</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Ошибка чтения 1: %1 (Modbus exception: 0x%2)</source>
        <translation>Reading error %1 (Modbus exception: 0x%2)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ошибка чтения 2: %1 (code: 0x%2)</source>
        <translation>Error reading 2: %1 (code: 0x%2)</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow_uart.cpp" line="-201"/>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Выбранный порт недоступен</source>
        <translation>The selected port is not available</translation>
    </message>
    <message>
        <location line="+180"/>
        <source>Ось измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Выберите ось:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Время измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Введите время (сек):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Динамический диапазон</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Выберите диапазон:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Выберите скорость (от 100 до 2 000 000):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Подтверждение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Вы уверены, что хотите сбросить конфигурацию устройства?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Внимание!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Это действие сбросит устройство до заводских настроек!
Все текущие параметры будут потеряны.

Продолжить?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindow_write.cpp" line="+129"/>
        <source>Внимание</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Режим измерения принимает значения от 0 до 3 включительно, где: 

</source>
        <translation>The measurement mode takes values from 0 to 3 inclusive, where: 

</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>0 - измерение по модулю осей
</source>
        <translation>0 - measurement by axis module
</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>1 - измерение по оси X
</source>
        <translation>1 - measurement along the X axis
</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>2 - измерение по оси Y
</source>
        <translation>2 - measurement along the Y axis
</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>3 - измерение по оси Z
</source>
        <translation>3 - measurement along the Z axis
</translation>
    </message>
    <message>
        <location line="+78"/>
        <source>Ошибка записи 4: </source>
        <translation>Writing error 4: </translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Ошибка записи 1: %1 (Modbus exception: 0x%2)</source>
        <translation>Writing error 1: %1 (Modbus exception: 0x%2)</translation>
    </message>
    <message>
        <location line="-187"/>
        <source>Ошибка записи 2: %1 (Modbus exception: 0x%2)</source>
        <translation>Writing error 2: %1 (Modbus exception: 0x%2)</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>Ошибка записи 5: регистр %1, значение &quot;%2&quot; не является числом от -32768 до 65535</source>
        <translation>Writing error 5: register %1, value &quot;%2&quot; is not a number from -32768 to 65535</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>Ошибка записи 3: %1 (code: 0x%2)</source>
        <translation>Writing error 3: %1 (code: 0x%2)</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Успешно!</source>
        <translation>Success!</translation>
    </message>
    <message>
        <location filename="../mainwindow/mainwindowform.cpp" line="-7"/>
        <source>РЗ40-Сервис</source>
        <translation>RZ40-Service</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Идентификационные данные ПО</source>
        <translation>software ID</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ru</source>
        <translation>ru</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>en</source>
        <translation>en</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Записать</source>
        <translation>Write</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Считать все</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Конфигурация</source>
        <translation>Config</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Счетчик: </source>
        <translation>Counter: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Частота опроса, мс</source>
        <translation>Polling rate, ms</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Данные</source>
        <translation>Data</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Показать отметки времени</source>
        <translation>Show timestamps</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Автопрокрутка</source>
        <translation>Autoscrolling</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Отправить (Enter)</source>
        <translation>Send (Enter)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Макросы...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Без терминального символа</source>
        <translation>Without terminal symbol</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CR, \r, 0x0D</source>
        <translation>CR, \r, 0x0D</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>LF, \n, 0x0A</source>
        <translation>LF, \n, 0x0A</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CRLF, \r\n, 0x0D0A</source>
        <translation>CRLF, \r\n, 0x0D0A</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>LFCR, \n\r, 0x0A0D</source>
        <translation>LFCR, \n\r, 0x0A0D</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Консоль</source>
        <translation>Console</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Виброускорение</source>
        <translation>Vibroacceleration</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Виброскорость</source>
        <translation>Vibrovelocity</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Виброперемещение</source>
        <translation>Vibrodisplacement</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Отрисовка графика</source>
        <translation>Draw graphs</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Графики</source>
        <translation>Graphs</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Адрес устройства</source>
        <translation>Device address</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Сервис</source>
        <translation>Service</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
</context>
</TS>
